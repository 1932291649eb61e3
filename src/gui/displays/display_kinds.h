// Every kind of display the program has, with its menu command and its
// document type. (A header without Display in it: files that include
// <QApplication> cannot see that name on X11.)
#pragma once

class MainWindow;

void InstallDisplays(MainWindow& window);

#include <cstdint>

// A display icon (kind 9 digits ... 14 graph) dropped on channel record
// `channelIndex` (or the keyboard icon: inputType 4). False when nothing
// was made (sampling, cancelled, a kind not built).
bool NewDroppedDisplay(int16_t kind, int16_t inputType, int channelIndex);
// The display kinds (9 to 14) that can be made.
bool DisplayKindAvailable(int16_t kind);

// Several windows go to one printed document while this is set.
extern bool gMultiDisplayPrint;
// "Imprimir Pantalla Completa": the setup window, then every display in
// list order; the flag is cleared before the last one.
void PrintAllDisplays();
