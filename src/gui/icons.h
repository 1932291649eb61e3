// Icons and pictures by resource number: the system's alert icons and the
// program's own artwork under resources/icons.
#pragma once

#include <QIcon>
#include <QPixmap>

constexpr int kIconStop = 32513;
constexpr int kIconQuestion = 32514;
constexpr int kIconWarning = 32515;
constexpr int kIconInformation = 32516;

// An empty pixmap when there is no such icon.
QPixmap IconPixmap(int id, int size = 32);
bool HasIcon(int id);
