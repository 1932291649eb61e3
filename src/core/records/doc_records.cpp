/*
 * Reads and writes the experiment document as lines and blocks through one buffered file. The
 * record functions format or parse values and pass the bytes to gDoc, which SetDocFile must set
 * first. When writing, Put fills the buffer in DocFile and Flush empties it; when reading, Refill
 * fills it and GetLine or NextByte take from it. The first failure sticks and turns later reads
 * and writes away, so a save can write many records and test the result once at Close.
 */
#include "records/doc_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/temp_files.h"
#include "shell/chars.h"
#include "shell/number_format.h"
#include "shell/progress.h"

namespace {

// Borrowed, not owned: whoever opened the file deletes it, and the destructor clears this pointer
// if it still names that file.
DocFile* gDoc = nullptr;
void (*gOnReadFailure)() = nullptr;
void (*gOnWriteFailure)() = nullptr;

// "%lf" of the largest magnitude whose text still fits a value.
constexpr double kLargestDocDouble = 1e100;

// The limit counts bytes, but the cut falls between characters. With 120 bytes taken and a next
// character two bytes wide, 122 would pass 121, so the text ends at 120.
std::string CutToValueLimit(const char* text) {
  // Most values are short: nothing to cut.
  size_t length = strnlen(text, kDocValueLimit + 1);
  if (length <= static_cast<size_t>(kDocValueLimit)) return std::string(text, length);
  size_t n = 0;
  const char* p = text;
  while (*p) {
    const char* next = NextChar(p);
    size_t width = static_cast<size_t>(next - p);
    if (n + width > static_cast<size_t>(kDocValueLimit)) break;
    n += width;
    p = next;
  }
  return std::string(text, n);
}

bool Writable() { return gDoc && gDoc->Writing() && !gDoc->Failed(); }

void PutLine(const std::string& line) {
  if (!Writable()) return;
  gDoc->Put(line.data(), line.size());
  gDoc->Put("\r", 1);
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string Tag(uint16_t tag) {
  return {kHexDigits[tag >> 12], kHexDigits[(tag >> 8) & 15], kHexDigits[(tag >> 4) & 15], kHexDigits[tag & 15]};
}

// The tag, a blank and the value as one line.
void PutRecord(uint16_t tag, const std::string& value) {
  if (!Writable()) return;
  char head[5] = {kHexDigits[tag >> 12], kHexDigits[(tag >> 8) & 15], kHexDigits[(tag >> 4) & 15],
                  kHexDigits[tag & 15], ' '};
  gDoc->Put(head, sizeof head);
  gDoc->Put(value.data(), value.size());
  gDoc->Put("\r", 1);
}

// Two upper-case digits a byte into `out`.
void HexDigits(const uint8_t* bytes, size_t n, char* out) {
  // No terminator is written; `out` needs room for exactly 2 * n characters.
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 15];
  }
}

}  // namespace


// DocFile --------------------------------------------------------------------

DocFile* DocFile::OpenForWriting(const std::string& path, int& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = FileErrorCode(errno);
    return nullptr;
  }
  auto* d = new DocFile;
  d->file_ = f;
  d->writing_ = true;
  d->durable_ = true;
  return d;
}

DocFile* DocFile::OpenExistingForWriting(const std::string& path, int& error) {
  // No O_CREAT: the file keeps the owner and mode its creator gave it.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    // errno is read before close, which may change it. When open worked but fdopen did not, the
    // descriptor still has to be closed here.
    error = FileErrorCode(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto* d = new DocFile;
  d->file_ = f;
  d->writing_ = true;
  return d;
}

DocFile* DocFile::OpenForReading(const std::string& path, int& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = FileErrorCode(errno);
    return nullptr;
  }
  auto* d = new DocFile;
  d->file_ = f;
  // Starts as the length of the file; Refill takes off what it loads, and Remaining adds back what
  // is still unread in the buffer.
  if (std::fseek(f, 0, SEEK_END) == 0) d->remaining_ = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  return d;
}

DocFile::~DocFile() {
  // Bytes still in buffer_ are not written here, so a save has to call Close first. Close leaves
  // file_ null, which keeps the stream from being closed twice.
  if (file_) std::fclose(file_);
  if (gDoc == this) gDoc = nullptr;
}

void DocFile::Fail() {
  if (failed_) return;
  // Set before the handler runs, so that a further failure inside the handler returns at once and
  // the alert comes only once.
  failed_ = true;
  if (writing_ && gOnWriteFailure) gOnWriteFailure();
  if (!writing_ && gOnReadFailure) gOnReadFailure();
}

bool DocFile::Put(const char* bytes, size_t n) {
  if (failed_ || !writing_) return false;
  while (n > 0) {
    // The buffer is flushed only when it is full and more bytes wait. With 65530 bytes held, a Put
    // of 10 copies 6, flushes, then copies 4.
    if (pos_ == kDocBufferBytes && !Flush()) return false;
    size_t room = std::min(n, kDocBufferBytes - pos_);
    std::memcpy(buffer_ + pos_, bytes, room);
    pos_ += room;
    bytes += room;
    n -= room;
  }
  return true;
}

bool DocFile::Flush() {
  if (failed_) return false;
  // When reading, pos_ is the read position and there is nothing to write, so Close can call this
  // in both modes.
  if (!writing_ || pos_ == 0) return true;
  size_t written = std::fwrite(buffer_, 1, pos_, file_);
  // fwrite may only have filled the stream's own buffer; fflush hands the bytes to the system, so
  // that an error such as a full disk shows here.
  if (written != pos_ || std::fflush(file_) != 0) {
    Fail();
    return false;
  }
  pos_ = 0;
  return true;
}

bool DocFile::Close() {
  bool ok = Flush();
  // The rename after a save promises the old file or the new one: the new
  // one must be on the disk before it takes the old one's name.
  if (ok && durable_ && file_ && ::fsync(::fileno(file_)) != 0) {
    Fail();
    ok = false;
  }
  // A write error can still surface in fclose, so it counts when writing; after reading it loses
  // nothing. The stream is gone even when fclose fails, hence the null pointer below.
  if (file_ && std::fclose(file_) != 0 && writing_) {
    if (!failed_) Fail();
    ok = false;
  }
  file_ = nullptr;
  return ok && !failed_;
}

bool DocFile::Refill() {
  if (failed_ || !file_) return false;
  size_t got = std::fread(buffer_, 1, kDocBufferBytes, file_);
  // Whatever the buffer held is overwritten, so this may be called only once pos_ has reached
  // end_.
  pos_ = 0;
  end_ = got;
  remaining_ = std::max<long>(0, remaining_ - static_cast<long>(got));
  ProgressDisplay(kProgressReport, remaining_, nullptr);
  if (got == 0) {
    // The document ended before its last record.
    Fail();
    return false;
  }
  return true;
}

bool DocFile::NextByte(char& c) {
  for (;;) {
    if (pos_ == end_ && !Refill()) return false;
    c = buffer_[pos_++];
    // A document that passed through another tool may end its lines with
    // LF or CR LF: each of them reads as the one CR. The LF after a CR is
    // dropped when it comes, so the last line never waits on a byte more.
    bool afterCr = afterCr_;
    // Noted from the raw byte, before an LF is turned into CR. So LF LF gives two line ends, while
    // CR LF gives one.
    afterCr_ = c == '\r';
    if (c != '\n') return true;
    if (afterCr) continue;
    c = '\r';
    return true;
  }
}

bool DocFile::GetLine(std::string& line) {
  line.clear();
  if (failed_ || writing_) return false;
  for (;;) {
    // A last line without a line end also fails here, since the search for its end runs out of
    // file.
    if (pos_ == end_ && !Refill()) return false;
    if (afterCr_) {  // the LF of a CR LF
      afterCr_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    size_t start = pos_;
    const char* from = buffer_ + pos_;
    const char* cr = static_cast<const char*>(std::memchr(from, '\r', end_ - pos_));
    const char* stop = cr ? cr : buffer_ + end_;
    // The LF is looked for only up to the CR found, so whichever comes first ends the line.
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(stop - from)));
    pos_ = static_cast<size_t>((lf ? lf : stop) - buffer_);
    // The rest of a long line is dropped, never read as a line of its own.
    size_t room = static_cast<size_t>(kDocLineLimit) - std::min(line.size(), static_cast<size_t>(kDocLineLimit));
    // With 100 characters already held and 50 more found, room is 26 and the line stays at 126.
    line.append(buffer_ + start, std::min(pos_ - start, room));
    // Stopping short of end_ means that a line end was found. Otherwise the line goes on in the
    // next portion, and the loop refills and appends to it.
    if (pos_ < end_) {
      afterCr_ = buffer_[pos_++] == '\r';
      return true;
    }
  }
}

bool DocFile::GetWholeLine(std::string& out, size_t limit) {
  if (failed_ || writing_) return false;
  for (char c; NextByte(c);) {
    if (c == '\r') return true;
    // The limit holds for all of `out`, including what the caller had there before. Passing it
    // does not mark the file as failed; that is left to the caller.
    if (out.size() >= limit) return false;
    out += c;
  }
  return false;
}

bool DocFile::GetBytes(char* out, size_t n) {
  if (failed_ || writing_) return false;
  for (size_t i = 0; i < n; ++i)
    if (!NextByte(out[i])) return false;
  return true;
}

void SetDocFile(DocFile* file) { gDoc = file; }
DocFile* CurrentDocFile() { return gDoc; }
void SetDocFailureHandler(void (*onRead)(), void (*onWrite)()) {
  gOnReadFailure = onRead;
  gOnWriteFailure = onWrite;
}

// Writers --------------------------------------------------------------------

void WriteDocRecord(uint16_t tag, const char* text) {
  if (!text) {
    // The tag stands without the blank that PutRecord would add, so an empty text and a null text
    // give different lines.
    PutLine(Tag(tag));
    return;
  }
  PutRecord(tag, CutToValueLimit(text));
}

void WriteDocRecord(uint16_t tag, const std::string& text) { WriteDocRecord(tag, text.c_str()); }

void WriteDocRecord(uint16_t tag, int16_t value) { PutRecord(tag, std::to_string(value)); }
void WriteDocRecord(uint16_t tag, int32_t value) { PutRecord(tag, std::to_string(value)); }
void WriteDocRecord(uint16_t tag, uint32_t value) { PutRecord(tag, std::to_string(value)); }
void WriteDocRecord(uint16_t tag, double value) { PutRecord(tag, DocDoubleText(value)); }
void WriteDocRecord(uint16_t tag, Boolean value) {
  PutRecord(tag, std::string(1, static_cast<char>('0' + (value ? 1 : 0))));
}

void WriteDocByteRecord(uint16_t tag, uint8_t value) {
  char buf[2];
  HexDigits(&value, 1, buf);
  PutRecord(tag, std::string(buf, 2));
}

int16_t WriteDocLine(const char* text) {
  if (!gDoc || !gDoc->Writing() || gDoc->Failed()) return -1;
  PutLine(CutToValueLimit(text ? text : ""));
  return gDoc->Failed() ? -1 : 0;
}

int16_t WriteDocLine(int16_t value) { return WriteDocLine(std::to_string(value).c_str()); }
int16_t WriteDocLine(double value) { return WriteDocLine(DocDoubleText(value).c_str()); }
int16_t WriteDocLine(double a, double b) {
  return WriteDocLine((DocDoubleText(a) + " " + DocDoubleText(b)).c_str());
}

void WriteTextDocRecords(const char* text, size_t length) {
  if (!gDoc || !gDoc->Writing() || gDoc->Failed()) return;
  gDoc->Put(text, length);
  // An empty text still gets its CR; ReadTextDocRecords counts on that and takes one byte more for
  // a length of 0.
  if (length == 0 || text[length - 1] != '\r') gDoc->Put("\r", 1);
}

void WriteRawDocRecords(const uint8_t* block, size_t bytes, uint16_t dataTag, uint16_t sizeTag) {
  if (!block || bytes == 0) return;
  // The size goes first, because a reader must know how many digits to take. For 300 bytes it is
  // 600, and the digits follow in portions of 128, 128 and 44 bytes. No CR is written after them,
  // and ReadDocGroupBytes expects none after a hex block.
  WriteDocRecord(sizeTag, static_cast<int32_t>(2 * bytes));
  WriteDocRecord(dataTag);
  char digits[256];
  for (size_t i = 0; i < bytes && gDoc && !gDoc->Failed(); i += sizeof digits / 2) {
    size_t n = std::min(bytes - i, sizeof digits / 2);
    HexDigits(block + i, n, digits);
    gDoc->Put(digits, 2 * n);
  }
}

int16_t WriteDocHexLine(const uint8_t* bytes, size_t n) {
  if (!Writable()) return -1;
  // One line per run record: no text to cut by characters, and no heap.
  char line[kDocValueLimit + 2];
  // Only whole pairs are kept: 121 / 2 allows 60 bytes, which make 120 digits and the CR.
  n = std::min(n, static_cast<size_t>(kDocValueLimit) / 2);
  HexDigits(bytes, n, line);
  size_t length = 2 * n;
  line[length++] = '\r';
  gDoc->Put(line, length);
  return gDoc->Failed() ? -1 : 0;
}

void WriteDocBytes(const std::string& bytes) {
  if (!gDoc || !gDoc->Writing() || gDoc->Failed()) return;
  gDoc->Put(bytes.data(), bytes.size());
}

std::string DocDoubleText(double value) {
  if (std::isnan(value)) value = 0.0;  // the clamp takes the infinities
  // 1e100 prints as 101 digits, so with a sign, the point and six decimals the text has at most
  // 109 characters. That fits both buf and the value limit of 121.
  value = std::clamp(value, -kLargestDocDouble, kLargestDocDouble);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%f", value);
  return buf;
}

// Readers --------------------------------------------------------------------

uint16_t DocLineTag(const std::string& line) {
  // A line of exactly four characters passes on as a tag without a value.
  if (line.size() < 4) return kDocEnd;
  // A value line or the rest of some other text is no record: it must not
  // pass for one whose digits it happens to start with.
  if (line.size() > 4 && line[4] != ' ') return kDocNoTag;
  unsigned tag = 0;
  for (int i = 0; i < 4; ++i) {
    int d = DocHexDigit(line[i], true);
    if (d < 0) return kDocNoTag;
    tag = tag * 16 + static_cast<unsigned>(d);
  }
  return static_cast<uint16_t>(tag);
}

namespace {
std::string gLastLine;
}

// Both "0012" and "0012 " give the tag 0x0012 and an empty text; "0012 7" gives "7". A line
// without a tag leaves `text` empty but can still be had from LastDocLine until the next call.
uint16_t ReadDocRecord(std::string& text) {
  text.clear();
  gLastLine.clear();
  if (!gDoc || !gDoc->GetLine(gLastLine)) return kDocEnd;
  uint16_t tag = DocLineTag(gLastLine);
  if (tag != kDocNoTag && gLastLine.size() > 5) text.assign(gLastLine, 5);
  return tag;
}

const std::string& LastDocLine() { return gLastLine; }

bool ReadDocGroupBytes(std::string& bytes, const DocBlockRule* rules, size_t ruleCount, size_t limit) {
  if (!gDoc || gDoc->Writing()) return false;
  auto fail = [] {
    gDoc->Fail();
    return false;
  };
  // One size for each rule, 0 until its size record is met, so the size record has to come before
  // its data record.
  std::vector<long> sizes(ruleCount, 0);
  for (;;) {
    size_t start = bytes.size();
    if (!gDoc->GetWholeLine(bytes, limit)) return fail();
    // The start of the line is enough for the tag and a size; the full line stays in `bytes`.
    std::string line = bytes.substr(start, 6 + kDocValueLimit);
    bytes += '\r';
    uint16_t tag = DocLineTag(line);
    // A line FFFF parses to the same value as kDocEnd, so it closes the group just as a line
    // shorter than four characters does.
    if (tag == kDocEnd) return true;
    for (size_t r = 0; r < ruleCount; ++r) {
      if (tag == rules[r].sizeTag) sizes[r] = std::max<long>(0, GetDocLong(line.size() > 5 ? line.substr(5) : ""));
      if (tag != rules[r].dataTag) continue;
      size_t n = static_cast<size_t>(sizes[r]);
      // Tested before the resize, so a damaged size cannot cause a huge allocation. The 1 keeps
      // room for the CR that may follow a text block.
      if (n > static_cast<size_t>(gDoc->Remaining()) || bytes.size() + n + 1 > limit) return fail();
      size_t at = bytes.size();
      bytes.resize(at + n);
      if (!gDoc->GetBytes(bytes.data() + at, n)) return fail();
      // A text block ends with a CR of its own unless its last byte is one.
      if (!rules[r].hex && (n == 0 || bytes.back() != '\r')) {
        // With a size of 0 the last byte in `bytes` is the CR of the tag line, not of the block.
        // That is why n == 0 is tested on its own: the empty block's CR is still to be read.
        char end;
        if (!gDoc->GetBytes(&end, 1)) return fail();
        bytes += end;
      }
    }
  }
}

bool ReadDocLine(std::string& line) { return gDoc && gDoc->GetLine(line); }

int16_t ReadDocLine(int16_t* value) {
  std::string line;
  if (!ReadDocLine(line)) return -1;
  *value = GetDocShort(line);
  return 0;
}

int16_t ReadDocLine(double* value) {
  std::string line;
  if (!ReadDocLine(line)) return -1;
  *value = GetDocDouble(line);
  return 0;
}

int16_t ReadDocLine(double* a, double* b) {
  std::string line;
  if (!ReadDocLine(line)) return -1;
  size_t start = line.find_first_not_of(" \t");
  // Blanks at the start are passed over first, so that the gap found is the one between the
  // numbers: " 1.5 2" splits into " 1.5" and " 2".
  size_t gap = start == std::string::npos ? std::string::npos : line.find_first_of(" \t", start);
  if (gap == std::string::npos) return -1;
  std::string first = line.substr(0, gap), second = line.substr(gap);
  if (!ReadNumber(first.data(), *a) || !ReadNumber(second.data(), *b)) return -1;
  if (!std::isfinite(*a) || !std::isfinite(*b)) return -1;
  return 0;
}

bool ReadTextDocRecords(std::string& text, size_t length) {
  text.clear();
  // A length the file cannot hold is a damaged document, not an allocation.
  if (!gDoc || length > static_cast<size_t>(gDoc->Remaining())) return false;
  text.assign(length, '\0');
  if (!gDoc->GetBytes(text.data(), length)) return false;
  // This CR is read only to place the file at the next record; it is not added to `text`.
  if (length == 0 || text.back() != '\r') {
    char cr;
    if (!gDoc->GetBytes(&cr, 1)) return false;
  }
  return true;
}

bool ReadRawDocRecords(uint8_t* buffer, size_t capacity, size_t digits) {
  if (!gDoc || digits > static_cast<size_t>(gDoc->Remaining())) return false;
  for (size_t i = 0; i < digits / 2; ++i) {
    char pair[2];
    if (!gDoc->GetBytes(pair, 2)) return false;
    int hi = DocHexDigit(pair[0]), lo = DocHexDigit(pair[1]);
    // Pairs beyond `capacity` are read but not stored, so the file still ends up behind the block.
    // The pair "4G" gives 0x40.
    if (i < capacity) buffer[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
  return true;
}

// Values ---------------------------------------------------------------------

int32_t GetDocLong(const std::string& text) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // Text without a number gives 0, and a number out of range gives the nearest limit. GetDocShort
  // narrows the result again, so "70000" becomes 32767 there.
  return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

int16_t GetDocShort(const std::string& text) {
  return static_cast<int16_t>(std::clamp<int32_t>(GetDocLong(text), INT16_MIN, INT16_MAX));
}

uint32_t GetDocUnsigned(const std::string& text) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // strtoull takes a minus sign and wraps the value round, so "-1" would otherwise come out as the
  // largest number.
  if (!text.empty() && text[0] == '-') return 0;
  return static_cast<uint32_t>(std::min<unsigned long long>(v, UINT32_MAX));
}

double GetDocDouble(const std::string& text) {
  std::string copy = text;
  double v = 0.0;
  if (!ReadNumber(copy.data(), v)) return 0.0;
  return std::isfinite(v) ? v : 0.0;
}

// Only the first character counts: "10" is true, "01" and an empty text are false.
Boolean GetDocBoolean(const std::string& text) { return !text.empty() && text[0] - '0' ? TRUE : FALSE; }

// Takes at most two digits and stops at the first other character: "1F7" gives 0x1F, "a" gives 10,
// and an empty text gives 0.
uint8_t GetDocByteValue(const std::string& text) {
  unsigned v = 0;
  for (size_t i = 0; i < text.size() && i < 2; ++i) {
    int d = DocHexDigit(text[i], true);
    if (d < 0) break;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<uint8_t>(v);
}

void GetDocValue(const std::string& text, char* out, size_t capacity) {
  if (!capacity) return;
  std::snprintf(out, capacity, "%s", text.c_str());
}
