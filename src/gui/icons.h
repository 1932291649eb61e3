// Icons and pictures by resource number: the system's alert icons and the
// program's own artwork under resources/icons.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

constexpr int kIconStop = 32513;
constexpr int kIconQuestion = 32514;
constexpr int kIconWarning = 32515;
constexpr int kIconInformation = 32516;

// The built-in artwork file of resource `id` in `folder` ("icons",
// "bitmaps", "cursors"), SVG or XPM; empty when there is none.
QString ArtworkPath(const char* folder, int id);

// An empty pixmap when there is no such icon.
QPixmap IconPixmap(int id, int size = 32);
bool HasIcon(int id);
