/*
 * Checks rectangle arithmetic, chiselled edges, text fitting, icon rows and palette building.
 * Drawing goes to a RecordingDc, which logs each operation as a string, so the tests compare exact
 * text and order instead of pixels. Colours and palette are globals, so tests that depend on them
 * first call CreateDrawingObjects or BuildApplicationPalette.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "draw/draw_util.h"
#include "draw/recording_dc.h"
#include "draw/drawing_objects.h"

namespace {

TEST(Rectangles, Geometry) {
  // Right and bottom are inclusive: 13 - 10 + 1 gives width 4.
  Rect r{10, 20, 13, 29};
  EXPECT_EQ(WidthOfRectangle(r), 4);
  EXPECT_EQ(HeightOfRectangle(r), 10);
  EXPECT_EQ(CenterOfRectangle(r), (Point{11, 24}));
  // -5 + 5 / 2 gives -3, whereas (-5 + 0) / 2 would truncate to -2.
  EXPECT_EQ(CenterOfRectangle(Rect{-5, -5, 0, 0}), (Point{-3, -3}));  // halves toward zero
  const struct { Point in, out; } pins[] = {
      {{0, 0}, {10, 20}}, {{20, 25}, {13, 25}}, {{11, 40}, {11, 29}}, {{12, 22}, {12, 22}}};
  for (const auto& p : pins) EXPECT_EQ(PinRect(r, p.in), p.out);
  EXPECT_EQ(EqualPt({1, 2}, {1, 2}), TRUE);
}

TEST(Chisel, RaisedSunkenEtchedAndNothingElse) {
  CreateDrawingObjects();
  Rect r{0, 0, 9, 9};
  // One recorder per style, so front() is that style's own first operation.
  RecordingDc raised, sunken, etched, other;
  ChiselRect(r, kChiselRaised, raised);
  ChiselRect(r, kChiselSunken, sunken);
  ChiselRect(r, kChiselEtched, etched);
  ChiselRect(r, 7, other);
  EXPECT_EQ(raised.ops.front(), "Pen #FFFFFF 1");  // light top-left first
  EXPECT_EQ(sunken.ops.front(), "Pen #999999 1");
  EXPECT_TRUE(other.ops.empty());
  EXPECT_EQ(etched.ops.front(), "Pen #999999 1");
  EXPECT_EQ(etched.ops[1], "MoveTo 0 0");
}

TEST(Text, FitToWidthAndMeasures) {
  RecordingDc dc(6);
  // A writable array, because the text is shortened in place; at 6 pixels a character, 30 pixels
  // hold 5.
  char text[] = "Osciloscopio";
  FitStringToWidth(text, 30, dc);
  EXPECT_STREQ(text, "Oscil");
  char keep[] = "abc";
  FitStringToWidth(keep, 0, dc);  // no width: left alone
  EXPECT_STREQ(keep, "abc");
  EXPECT_EQ(StringWidth("", dc), 1);  // at least one pixel
}

TEST(IconAndText, SelectedUsesTheHighlight) {
  CreateDrawingObjects();
  RecordingDc dc;
  DrawIconAndText(128, "Voltaje", 7, 1, Rect{0, 0, 199, 39}, dc, gPanelBackColor);
  // The background must come first, or it would cover the icon and text.
  EXPECT_EQ(dc.ops[0], "FillRect 0 0 199 39 #000080");
  EXPECT_EQ(dc.ops[1], "DrawIcon 2 4 128");
  EXPECT_EQ(dc.ops.back(), "TextOut 39 14 Voltaje");
}

}  // namespace

namespace {

TEST(DrawingObjects, ColourModesAndTheApplicationPalette) {
  CreateDrawingObjects(false);
  EXPECT_EQ(gTheRunColors[2], (Color{0, 255, 0}));  // plain mode: pure green
  CreateDrawingObjects(true);
  EXPECT_EQ(gTheRunColors[2], (Color{0, 166, 0}));
  EXPECT_TRUE(PaletteModeForDepth(8));
  EXPECT_FALSE(PaletteModeForDepth(4));

  BuildApplicationPalette(SystemColors{}, {});
  // With no picture, only the fixed entries 0 to 42 count.
  ASSERT_EQ(gOurPaletteColorCount, 43);
  EXPECT_EQ(gOurPalette[0], kBlack);
  EXPECT_EQ(gOurPalette[1], gPanelBackColor);
  EXPECT_EQ(gOurPalette[5], gPanelBtnPushAdjustColor);
  EXPECT_EQ(gOurPalette[6], gTheRunColors[0]);
  EXPECT_EQ(gOurPalette[42], (SystemColors{}.menuText));
  // The start-up picture's colours fill the rest, entry for entry.
  LogPalette picture(256, Color{1, 2, 3});
  // Slot 43 is the first after the fixed colours; copying from picture[0] instead would put {1, 2,
  // 3} there.
  picture[43] = {9, 9, 9};
  BuildApplicationPalette(SystemColors{}, picture);
  EXPECT_EQ(gOurPaletteColorCount, 256);
  EXPECT_EQ(gOurPalette[43], (Color{9, 9, 9}));
  EXPECT_EQ(gOurPalette[255], (Color{1, 2, 3}));
}

}  // namespace
