// Reader of 16-bit dialog templates: the layout of alerts, dialogs, panels
// and the box pictures' channel positions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Window styles the program looks at.
constexpr uint32_t kStyleChild = 0x40000000u;
constexpr uint32_t kStyleVisible = 0x10000000u;
constexpr uint32_t kStyleDisabled = 0x08000000u;
constexpr uint32_t kStyleGroup = 0x00020000u;   // starts a group of controls
constexpr uint32_t kStyleSetFont = 0x40;  // the template carries a font

// Standard control class codes.
enum : uint8_t {
  kClassButton = 0x80,
  kClassEdit = 0x81,
  kClassStatic = 0x82,
  kClassListBox = 0x83,
  kClassScrollBar = 0x84,
  kClassComboBox = 0x85,
};

struct DialogItemTemplate {
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  uint8_t classCode = 0;    // 0x80..0x85, or 0 when the class is named
  std::string className;    // named class ("Dialog Icon", "Icon Momentary"...)
  std::string text;         // Windows-1252
  int resourceId = -1;      // resource number given instead of a text
  std::vector<uint8_t> extra;
};

struct DialogTemplate {
  uint32_t style = 0;
  uint8_t itemCount = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;         // menu name, or empty
  int menuId = -1;          // menu number when given as a number
  std::string className;
  std::string caption;
  int16_t pointSize = 0;    // only with kStyleSetFont
  std::string faceName;
  std::vector<DialogItemTemplate> items;
};

// Parses a template from bytes. Returns false for a truncated or malformed
// template; never reads outside `bytes`.
bool ReadDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate& out);

// The built-in template `id`; false when there is none.
bool LoadDialogTemplate(int id, DialogTemplate& out);
