// Bitmap resources (our artwork as XPM or SVG text) and their colour tables.
#pragma once

#include <QImage>
#include <QPixmap>
#include <vector>

#include "draw/dc.h"

// Loads bitmap resource `id`. With `palette`, the bitmap's own colour table
// is handed back (bitmaps of up to 8 bits a pixel: 2^bits entries; none
// above); without, the program's palette serves, as on any true-colour screen.
QPixmap LoadResourceBitmap(int id, LogPalette* palette = nullptr);
QImage LoadResourceImage(int id);

// Draws bitmap resource `id` at the top-left of `dc`.
void DisplayBitmap(Dc& dc, int id);

// The colour table of an indexed image: 2^depth entries for depth <= 8,
// none above. `colours` receives the count.
LogPalette CreateDIBPalette(const QImage& dib, int* colours);

// Copies `count` colour-table entries of bitmap `id`, from entry `first`,
// into the same entries of `palette` (grown as needed); returns the number
// copied (0 above 8 bits a pixel).
int AddPaletteEntriesFromDIB(int id, LogPalette& palette, int first, int count);
int AddPaletteEntriesFromImage(const QImage& dib, LogPalette& palette, int first, int count);
