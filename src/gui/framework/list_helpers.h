// List boxes on QListWidget: simple lists (text and a 32-bit value), icon
// lists (an icon, a 16-bit value and text) and data lists (the list of runs
// and caches: text, a 32-bit value and a run colour or icon marker).
// Indexes are rows from 0; texts are Windows-1252.
#pragma once

#include <QStyledItemDelegate>
#include <cstdint>
#include <string>
#include <string_view>

#include "draw/dc.h"

class QListWidget;

// Where each item keeps its value and its icon or colour.
constexpr int kListValueRole = Qt::UserRole;
constexpr int kListIconRole = Qt::UserRole + 1;

// Simple lists. Appending answers the new item's index.
int AppendSimpleListItem(QListWidget* list, std::string_view text, int32_t value);
void EmptySimpleList(QListWidget* list);
// First selected index and how many are selected; a single-choice list
// answers its current item and 1. Nothing chosen: -1 and 0.
void GetSimpleListSelection(QListWidget* list, int& first, int& count);
bool SimpleListItemSelected(QListWidget* list, int index);
// Index -1 (de)selects every item of a multiple-choice list.
void SelectSimpleListItem(QListWidget* list, int index, bool select);
void ShowSimpleListItem(QListWidget* list, int index);
void DeleteSimpleListItem(QListWidget* list, int index);
int GetSimpleListLength(QListWidget* list);
std::string GetSimpleListItemText(QListWidget* list, int index);
int32_t GetSimpleListItemValue(QListWidget* list, int index);  // 0 off the end
void SetSimpleListItemValue(QListWidget* list, int index, int32_t value);
int GetSimpleListItemIndex(QListWidget* list, int32_t value);  // -1 when absent

// Icon lists.
int AppendIconListItem(QListWidget* list, int iconId, int16_t value, std::string_view text);
bool GetIconListItemData(QListWidget* list, int index, int& iconId, int16_t& value);

// Data lists: markers up to kLastRunColorMarker are run colours, larger ones
// icon numbers.
constexpr int16_t kLastRunColorMarker = 100;
// Makes `list` a data list: its rows drawn with their markers. Appending
// does it too for a list that is not one yet.
void MakeDataList(QListWidget* list);
int AppendDataListItem(QListWidget* list, std::string_view text, int32_t value,
                       int16_t iconOrColour);
bool GetDataListItem(QListWidget* list, int index, int32_t& value, int16_t& iconOrColour);
void SetDataListItem(QListWidget* list, int index, int32_t value, int16_t iconOrColour);
void SetDataListItem(QListWidget* list, int index, std::string_view text, int32_t value,
                     int16_t iconOrColour);
int GetDataListItemIndex(QListWidget* list, int32_t value);  // -1 when absent
// Makes the item current and selected, and scrolls to it.
void GoToDataListItem(QListWidget* list, int index);

// One data list row: background, text, and the marker at the right.
void DrawDataListItem(Dc& dc, const Rect& itemRect, const char* text, int16_t iconOrColour,
                      bool selected);

// Paints data list rows through DrawDataListItem.
class DataListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
