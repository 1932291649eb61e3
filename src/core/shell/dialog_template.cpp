#include "shell/dialog_template.h"

#include "shell/resources.h"

namespace {

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  bool U8(uint8_t& v) {
    if (pos_ + 1 > b_.size()) return false;
    v = b_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (pos_ + 2 > b_.size()) return false;
    v = static_cast<uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool I16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo, hi;
    if (!U16(lo) || !U16(hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  // A NUL-terminated text; texts are limited like every text field.
  bool Text(std::string& s) {
    s.clear();
    while (pos_ < b_.size()) {
      char c = static_cast<char>(b_[pos_++]);
      if (c == '\0') return true;
      if (s.size() >= 255) return false;
      s += c;
    }
    return false;
  }
  // A text, or 0xFF followed by a 16-bit number.
  bool TextOrNumber(std::string& s, int& number) {
    number = -1;
    if (pos_ < b_.size() && b_[pos_] == 0xFF) {
      ++pos_;
      uint16_t n;
      if (!U16(n)) return false;
      number = n;
      s.clear();
      return true;
    }
    return Text(s);
  }
  bool Bytes(size_t n, std::vector<uint8_t>& out) {
    if (pos_ + n > b_.size()) return false;
    out.assign(b_.begin() + pos_, b_.begin() + pos_ + n);
    pos_ += n;
    return true;
  }
  bool Peek(uint8_t& v) const {
    if (pos_ >= b_.size()) return false;
    v = b_[pos_];
    return true;
  }
  void Skip(size_t n) { pos_ += n; }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
};

}  // namespace

bool ReadDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate& out) {
  out = DialogTemplate{};
  Reader r(bytes);
  if (!r.U32(out.style) || !r.U8(out.itemCount) || !r.I16(out.x) || !r.I16(out.y) ||
      !r.I16(out.cx) || !r.I16(out.cy))
    return false;
  if (!r.TextOrNumber(out.menu, out.menuId)) return false;
  if (!r.Text(out.className) || !r.Text(out.caption)) return false;
  if (out.style & kStyleSetFont) {
    if (!r.I16(out.pointSize) || !r.Text(out.faceName)) return false;
  }
  out.items.reserve(out.itemCount);
  for (int i = 0; i < out.itemCount; ++i) {
    DialogItemTemplate it;
    if (!r.I16(it.x) || !r.I16(it.y) || !r.I16(it.cx) || !r.I16(it.cy) || !r.U16(it.id) ||
        !r.U32(it.style))
      return false;
    uint8_t c;
    if (!r.Peek(c)) return false;
    if (c >= 0x80) {
      r.Skip(1);
      it.classCode = c;
    } else if (!r.Text(it.className)) {
      return false;
    }
    if (!r.TextOrNumber(it.text, it.resourceId)) return false;
    uint8_t extraCount;
    if (!r.U8(extraCount) || !r.Bytes(extraCount, it.extra)) return false;
    out.items.push_back(std::move(it));
  }
  return true;
}

bool LoadDialogTemplate(int id, DialogTemplate& out) {
  auto bytes = FindResourceBlob("DIALOG", id);
  if (bytes.empty()) return false;
  return ReadDialogTemplate(bytes, out);
}
