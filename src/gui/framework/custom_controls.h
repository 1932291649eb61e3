// The custom dialog controls shared by dialogs and panels, drawn through Dc.
#pragma once

#include <QWidget>

#include "draw/dc.h"

// The progress bar: a sunken frame, a black border, and a bar over the
// completed share of the inner width in the run colour.
class DialogPicture : public QWidget {
 public:
  explicit DialogPicture(QWidget* parent);
  void SetPercent(int percent);
  int Percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int percent_ = 0;
};

// A black line through the middle, horizontal when wider than tall.
class DialogLine : public QWidget {
 public:
  explicit DialogLine(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A light box with an icon. The last two digits of the id choose it: 0 and
// 1 the two icons the dialog's opener sets, above 10 the icon of that id.
class DialogIcon : public QWidget {
 public:
  DialogIcon(int id, QWidget* parent);
  static void SetDialogIcons(int first, int second);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int id_;
};

// Draws the bar of a DialogPicture of `r` at `percent` (for tests and print).
void DrawProgressBar(Dc& dc, const Rect& r, int percent);
