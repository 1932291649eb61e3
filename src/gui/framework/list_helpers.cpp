#include "gui/framework/list_helpers.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "draw/draw_util.h"
#include "gui/drawing/icons.h"
#include "gui/drawing/qt_dc.h"
#include "gui/drawing/qt_text.h"
#include "draw/drawing_objects.h"

namespace {

QListWidgetItem* Item(QListWidget* list, int index) {
  return list && index >= 0 && index < list->count() ? list->item(index) : nullptr;
}

int IndexOfValue(QListWidget* list, int32_t value) {
  if (!list) return -1;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(kListValueRole).toInt() == value) return i;
  return -1;
}

int Append(QListWidget* list, QListWidgetItem* item) {
  list->addItem(item);
  return list->count() - 1;
}

bool SingleChoice(QListWidget* list) {
  return list->selectionMode() == QAbstractItemView::SingleSelection;
}

int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The marker: 16 pixels square, its left edge this far in from the right.
constexpr int16_t kMarkerSize = 16;
constexpr int16_t kMarkerInset = 21;
constexpr int16_t kTextInset = 3;
constexpr int16_t kTextGap = 4;  // between the text and the marker

}  // namespace

int AppendSimpleListItem(QListWidget* list, std::string_view text, int32_t value) {
  if (!list) return -1;
  auto* item = new QListWidgetItem(ToQString(text));
  item->setData(kListValueRole, value);
  return Append(list, item);
}

void EmptySimpleList(QListWidget* list) {
  if (list) list->clear();
}

void GetSimpleListSelection(QListWidget* list, int& first, int& count) {
  first = -1;
  count = 0;
  if (!list) return;
  if (SingleChoice(list)) {
    if (Item(list, list->currentRow())) {
      first = list->currentRow();
      count = 1;
    }
    return;
  }
  for (int i = 0; i < list->count(); ++i) {
    if (!list->item(i)->isSelected()) continue;
    if (first < 0) first = i;
    ++count;
  }
}

bool SimpleListItemSelected(QListWidget* list, int index) {
  QListWidgetItem* item = Item(list, index);
  return item && item->isSelected();
}

void SelectSimpleListItem(QListWidget* list, int index, bool select) {
  if (!list) return;
  if (index == -1) {
    if (!select)
      list->clearSelection();
    else if (!SingleChoice(list))
      list->selectAll();
    return;
  }
  QListWidgetItem* item = Item(list, index);
  if (!item) return;
  if (!SingleChoice(list)) {
    item->setSelected(select);
  } else if (select) {
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else if (list->currentRow() == index) {
    // The current item is the choice: without one, nothing is chosen.
    list->setCurrentRow(-1, QItemSelectionModel::Clear);
  } else {
    item->setSelected(false);
  }
}

void ShowSimpleListItem(QListWidget* list, int index) {
  if (QListWidgetItem* item = Item(list, index)) list->scrollToItem(item);
}

void DeleteSimpleListItem(QListWidget* list, int index) {
  if (Item(list, index)) delete list->takeItem(index);
}

int GetSimpleListLength(QListWidget* list) { return list ? list->count() : 0; }

std::string GetSimpleListItemText(QListWidget* list, int index) {
  QListWidgetItem* item = Item(list, index);
  return item ? FromQString(item->text()) : std::string();
}

int32_t GetSimpleListItemValue(QListWidget* list, int index) {
  QListWidgetItem* item = Item(list, index);
  return item ? item->data(kListValueRole).toInt() : 0;
}

void SetSimpleListItemValue(QListWidget* list, int index, int32_t value) {
  if (QListWidgetItem* item = Item(list, index)) item->setData(kListValueRole, value);
}

int GetSimpleListItemIndex(QListWidget* list, int32_t value) { return IndexOfValue(list, value); }

int AppendIconListItem(QListWidget* list, int iconId, int16_t value, std::string_view text) {
  if (!list) return -1;
  auto* item = new QListWidgetItem(QIcon(IconPixmap(iconId, 32)), ToQString(text));
  item->setData(kListValueRole, value);
  item->setData(kListIconRole, iconId);
  if (list->iconSize().width() < 32) list->setIconSize(QSize(32, 32));
  return Append(list, item);
}

bool GetIconListItemData(QListWidget* list, int index, int& iconId, int16_t& value) {
  QListWidgetItem* item = Item(list, index);
  if (!item) return false;
  iconId = item->data(kListIconRole).toInt();
  value = static_cast<int16_t>(item->data(kListValueRole).toInt());
  return true;
}

void MakeDataList(QListWidget* list) {
  if (list && !qobject_cast<DataListDelegate*>(list->itemDelegate()))
    list->setItemDelegate(new DataListDelegate(list));
}

int AppendDataListItem(QListWidget* list, std::string_view text, int32_t value,
                       int16_t iconOrColour) {
  if (!list) return -1;
  MakeDataList(list);
  auto* item = new QListWidgetItem(ToQString(text));
  item->setData(kListValueRole, value);
  item->setData(kListIconRole, iconOrColour);
  return Append(list, item);
}

bool GetDataListItem(QListWidget* list, int index, int32_t& value, int16_t& iconOrColour) {
  QListWidgetItem* item = Item(list, index);
  if (!item) return false;
  value = item->data(kListValueRole).toInt();
  iconOrColour = static_cast<int16_t>(item->data(kListIconRole).toInt());
  return true;
}

void SetDataListItem(QListWidget* list, int index, int32_t value, int16_t iconOrColour) {
  QListWidgetItem* item = Item(list, index);
  if (!item) return;
  item->setData(kListValueRole, value);
  item->setData(kListIconRole, iconOrColour);
}

void SetDataListItem(QListWidget* list, int index, std::string_view text, int32_t value,
                     int16_t iconOrColour) {
  QListWidgetItem* item = Item(list, index);
  if (!item) return;
  item->setText(ToQString(text));
  SetDataListItem(list, index, value, iconOrColour);
}

int GetDataListItemIndex(QListWidget* list, int32_t value) { return IndexOfValue(list, value); }

void GoToDataListItem(QListWidget* list, int index) {
  QListWidgetItem* item = Item(list, index);
  if (!item) return;
  list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  list->scrollToItem(item);
}

void DrawDataListItem(Dc& dc, const Rect& itemRect, const char* text, int16_t iconOrColour,
                      bool selected) {
  const Rect& r = itemRect;
  dc.FillRect(r, SolidBrush(selected ? gHiliteColor : gPanelLightColor));

  const int16_t h = HeightOfRectangle(r);
  const int16_t mx = static_cast<int16_t>(r.right - kMarkerInset);
  const int16_t my = static_cast<int16_t>(r.top + (h - kMarkerSize) / 2);
  if (iconOrColour <= kLastRunColorMarker) {
    int c = (iconOrColour % kRunColorCount + kRunColorCount) % kRunColorCount;
    dc.SetPen(SolidPen(kBlack));
    dc.SetBrush(SolidBrush(gTheRunColors[c]));
    // The primitive leaves out right and bottom: this covers 16 x 16.
    dc.Rectangle(mx, my, static_cast<int16_t>(mx + kMarkerSize),
                 static_cast<int16_t>(my + kMarkerSize));
  } else {
    dc.DrawIcon(mx, my, iconOrColour);
  }

  // Long names are cut short rather than run under the marker.
  dc.SetFont(gTarnwickFont);
  std::string s = text ? text : "";
  const int16_t x = static_cast<int16_t>(r.left + kTextInset);
  const int room = mx - kTextGap - x;
  if (room <= 0) {
    s.clear();
  } else {
    FitStringToWidth(s.data(), static_cast<int16_t>(room), dc);
    s.resize(std::strlen(s.c_str()));
  }
  dc.SetTransparentText(true);
  dc.SetTextColor(selected ? kWhite : kBlack);
  const int16_t th = dc.TextHeight(s);
  dc.TextOut(x, static_cast<int16_t>(r.top + (h - th) / 2), s);
}

void DataListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  painter->save();
  painter->setClipRect(option.rect);  // icons come at 32 pixels; rows are smaller
  {
    QtDc dc(*painter);
    const QRect& q = option.rect;
    Rect r{Clamp16(q.left()), Clamp16(q.top()), Clamp16(q.right()), Clamp16(q.bottom())};
    std::string text = FromQString(index.data(Qt::DisplayRole).toString());
    auto marker = static_cast<int16_t>(index.data(kListIconRole).toInt());
    DrawDataListItem(dc, r, text.c_str(), marker, option.state.testFlag(QStyle::State_Selected));
  }
  painter->restore();
}

QSize DataListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  QFontMetrics fm(ToQFont(gTarnwickFont));
  int w = kTextInset + fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + kTextGap +
          kMarkerInset;
  return {w, std::max<int>(kMarkerSize + 4, fm.height() + 4)};
}
