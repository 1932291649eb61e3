// Shared by the GUI tests: screenshots for people to look at.
#pragma once

#include <QString>
#include <QWidget>

// Saves `w` as build/screens/NAME.png (folder from TARNWICK_SCREENS_DIR).
// Returns the path written, or an empty string.
QString SaveScreenshot(QWidget* w, const QString& name);
