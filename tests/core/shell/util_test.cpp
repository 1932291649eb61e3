/*
 * Covers small helpers for bits, line splitting, keyboard and mouse polling, and one- and two-byte
 * characters. The input helpers read through an installed sink, which a scripted object replaces
 * here. The sink, the manual clock and the code page are switches that outlast a call, so each
 * test that changes one puts it back at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/chars.h"
#include "shell/ui_seams.h"
#include "shell/util.h"

namespace {

TEST(Bits, CountAndRank) {
  EXPECT_EQ(CountSetBits(0x0D), 3);
  EXPECT_EQ(CountSetBits(0x00), 0);
  EXPECT_EQ(CountSetBits(0xFF), 8);
  // The rank counts the set bits below the given one: under 0x08, 0x0D has bits 0 and 2, so 2.
  EXPECT_EQ(GetSetBitIndex(0x0D, 0x08), 2);
  EXPECT_EQ(GetSetBitIndex(0x0D, 0x01), 0);
  EXPECT_EQ(GetSetBitIndex(0xFFFFFFFF, 0x80000000u), 31);
}

// Each call returns where the next line starts, and null once the text is used up. max must not
// exceed the 64 bytes of buf.
std::vector<std::string> Lines(const char* text, int16_t max) {
  std::vector<std::string> out;
  char buf[64];
  for (const char* p = text; (p = GetLineToCRNL(buf, max, p)) != nullptr;) out.push_back(buf);
  return out;
}

TEST(GetLineToCRNL, Table) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\r\nb\nc\rd", 64), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("a\n\nb", 64), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("x\r\n", 64), (V{"x"}));
  EXPECT_EQ(Lines("", 64), V{});
  EXPECT_EQ(Lines("abcdef", 4), (V{"abc", "def"}));  // at most max - 1 characters a line
}

struct ScriptedInput : InputSink {
  bool ctrl = false, alt = false, shift = false, waiting = false;
  std::vector<PendingMouse> mouse;
  int peeks = 0;
  bool ControlDown() override { return ctrl; }
  bool AltDown() override { return alt; }
  bool ShiftDown() override { return shift; }
  bool InputWaiting() override { return waiting; }
  void PeekMessages() override { ++peeks; }
  PendingMouse TakeMouseMessage() override {
    if (mouse.empty()) return PendingMouse::kNone;
    PendingMouse m = mouse.front();
    mouse.erase(mouse.begin());
    return m;
  }
};

TEST(Keys, ModifierOrderAndPendingInput) {
  ScriptedInput in;
  SetInputSink(&in);
  // Control with Alt gives 3 even when Shift is down; without Control, Shift wins over Alt.
  const struct { bool ctrl, alt, shift; int16_t result; } cases[] = {
      {true, true, true, 3}, {true, false, true, 1}, {false, false, true, 4},
      {false, true, true, 4}, {false, true, false, 2}, {false, false, false, 0}};
  for (const auto& c : cases) {
    in.ctrl = c.ctrl, in.alt = c.alt, in.shift = c.shift;
    EXPECT_EQ(IsModifierKeyDown(), c.result) << c.ctrl << c.alt << c.shift;
  }
  in.ctrl = in.alt = in.shift = false;
  EXPECT_EQ(IsAnyKeyDown(), FALSE);
  in.waiting = true;
  EXPECT_EQ(IsAnyKeyDown(), TRUE);

  // Each call takes one message off the queue. A button release and an application activation both
  // answer FALSE; other messages answer TRUE.
  in.mouse = {PendingMouse::kOther, PendingMouse::kButtonUp, PendingMouse::kAppActivate};
  EXPECT_EQ(NoMouseUpInQueue(), TRUE);
  EXPECT_EQ(NoMouseUpInQueue(), FALSE);
  EXPECT_EQ(NoMouseUpInQueue(), FALSE);
  EXPECT_EQ(NoMouseUpInQueue(), TRUE);  // nothing pending

  UseManualClock(true);
  // On the manual clock the sleep itself moves the time on, and it must keep peeking at messages
  // meanwhile.
  TickSleep(50);
  EXPECT_EQ(TickCount(), 50u);
  EXPECT_GT(in.peeks, 0);
  UseManualClock(false);
  // The sink is a local object, so it is detached before it goes out of scope.
  SetInputSink(nullptr);
}

TEST(Chars, RomanAndFullWidthForms) {
  EXPECT_EQ(IsAlpha("\xF1"), TRUE);  // ñ
  EXPECT_EQ(IsAlpha("1"), FALSE);
  EXPECT_EQ(IsDigit("7"), TRUE);
  EXPECT_EQ(IsBlank("\t"), TRUE);
  EXPECT_EQ(TwoByte("\x82\x50"), FALSE);  // no lead bytes on a Roman system

  SetDoubleByteCodePage(true);
  // Result 0 means no one-byte form. Letters map by offset: 0x9B is 26 past 0x81, and 'a' + 26 is
  // '{'.
  const struct { const char* in; char out; } cases[] = {
      {"\x82\x4F", '0'}, {"\x82\x58", '9'}, {"\x82\x60", 'A'}, {"\x82\x79", 'Z'},
      {"\x82\x81", 'a'}, {"\x82\x9B", '{'}, {"\x81\x44", 0},   {"\x81\x42", '.'},
      {"\x81\x7C", '-'}, {"\x81\x97", '@'}, {"\x82\x40", 0},   {"x", 'x'}};
  for (const auto& c : cases) EXPECT_EQ(ToRoman(c.in), c.out) << c.in;
  // Converted in place, so the array must be writable; nine bytes shrink to six.
  char text[] = "\x82\x50\x81\x42\x82\x54\x81\x44z";
  RomanizeString(text);
  EXPECT_STREQ(text, "1.5\x81\x44z");  // the unmappable pair stays
  EXPECT_EQ(IsDigit("\x82\x52"), TRUE);
  EXPECT_EQ(IsBlank("\x82\x52"), FALSE);
  EXPECT_EQ(IsAlpha("\x81\x44"), TRUE);  // no one-byte form: a letter
  // The literal is split because \x50a would be read as one hex escape.
  const char two[] = "\x82\x50" "a";
  EXPECT_EQ(NextChar(two), two + 2);
  SetDoubleByteCodePage(false);
}

}  // namespace
