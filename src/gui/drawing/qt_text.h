// The one place where the program's Windows-1252 texts meet Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "shell/text_encoding.h"

inline QString ToQString(std::string_view cp1252) {
  return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

inline std::string FromQString(const QString& s) {
  return *Utf8ToCp1252(s.toStdString());
}
