// The experiment document's records: tagged and untagged lines, text and
// hex blocks, over the one document file that is open during a save or an
// open. Lines end with CR; texts are Windows-1252.
//
// Long values: a reader line holds at most kDocLineLimit characters. The
// writer cuts every tagged text value to kDocValueLimit characters (whole
// characters), so what is written is what is read; a longer line met when
// reading (a document from elsewhere) is cut the same way and the rest of
// it is dropped, never taken for a record of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/boolean.h"

constexpr uint16_t kDocEnd = 0xFFFF;
// What the reader reports for a line that does not start with a tag: no
// group and no window takes it.
constexpr uint16_t kDocNoTag = 0xFFFE;
constexpr int kDocLineLimit = 126;   // characters a line keeps, its CR not counted
constexpr int kDocValueLimit = 121;  // after the four tag digits and the blank
// Read and written in portions of 64 KB: a full run is some 1.6 MB of
// hex lines, and smaller portions cost a system call each 4 KB.
constexpr size_t kDocBufferBytes = 65536;

// The file a save writes or an open reads. Only one is open at a time.
class DocFile {
 public:
  static DocFile* OpenForWriting(const std::string& path, int& error);
  // A file that exists already (made private by its creator), emptied and
  // written in place; a symbolic link there is refused. A scratch copy read
  // back by this process: Close does not wait for the disk.
  static DocFile* OpenExistingForWriting(const std::string& path, int& error);
  static DocFile* OpenForReading(const std::string& path, int& error);
  ~DocFile();

  bool Writing() const { return writing_; }
  bool Failed() const { return failed_; }
  // The bytes not yet read (for the progress display).
  long Remaining() const { return remaining_ + static_cast<long>(end_ - pos_); }
  // Writes what is buffered; false after a failure.
  bool Flush();
  // A file from OpenForWriting is on the disk before it is closed; false
  // after a failure.
  bool Close();
  // A record that cannot be read or written: the file counts as failed from
  // here on, with the alert once.
  void Fail();

  bool Put(const char* bytes, size_t n);
  // Reading takes a CR, an LF or a CR LF alike for one line end, given as
  // CR; writing ends lines with CR only.
  // One line without its CR, at most kDocLineLimit characters. False at the
  // end of the file or after a failure.
  bool GetLine(std::string& line);
  // `n` bytes as they stand (line ends as above), for text and hex blocks.
  bool GetBytes(char* out, size_t n);
  // One whole line without its CR, appended to `out` while `out` stays
  // within `limit` bytes; false at the end, after a failure or beyond it.
  bool GetWholeLine(std::string& out, size_t limit);

 private:
  DocFile() = default;
  bool Refill();
  bool NextByte(char& c);

  std::FILE* file_ = nullptr;
  bool writing_ = false;
  bool durable_ = false;  // synced to the disk on Close
  bool failed_ = false;
  bool afterCr_ = false;  // the last byte read was a CR
  char buffer_[kDocBufferBytes];
  size_t pos_ = 0, end_ = 0;
  long remaining_ = 0;
};

// The document file the primitives work on, or nullptr.
void SetDocFile(DocFile* file);
DocFile* CurrentDocFile();
// What a failed read or write reports (the alert is shown once per file).
void SetDocFailureHandler(void (*onReadFailure)(), void (*onWriteFailure)());

// Tagged writers. A null text writes the tag alone.
void WriteDocRecord(uint16_t tag, const char* text = nullptr);
void WriteDocRecord(uint16_t tag, const std::string& text);
void WriteDocRecord(uint16_t tag, int16_t value);
void WriteDocRecord(uint16_t tag, int32_t value);
void WriteDocRecord(uint16_t tag, uint32_t value);
void WriteDocRecord(uint16_t tag, double value);
void WriteDocRecord(uint16_t tag, Boolean value);
void WriteDocByteRecord(uint16_t tag, uint8_t value);
// Untagged lines: 0, or -1 with no file open or after a failure.
int16_t WriteDocLine(const char* text);
int16_t WriteDocLine(int16_t value);
int16_t WriteDocLine(double value);
int16_t WriteDocLine(double a, double b);
// A text of known length as it stands (multi-line texts), then CR unless
// its last byte is one.
void WriteTextDocRecords(const char* text, size_t length);
// sizeTag with the number of hex digits, dataTag, then the digits.
void WriteRawDocRecords(const uint8_t* block, size_t bytes, uint16_t dataTag, uint16_t sizeTag);
// `bytes` as one untagged line of upper-case hex digit pairs, high nibble
// first: 0, or -1 as WriteDocLine.
int16_t WriteDocHexLine(const uint8_t* bytes, size_t n);

// Bytes as they stand: a group kept as it was read.
void WriteDocBytes(const std::string& bytes);

// Readers. The tag is kDocEnd at the end, on a line shorter than four
// characters, or after a failure; kDocNoTag when the four characters are
// not hex digits or the fifth is not the blank; `text` gets the value (from
// the sixth character of the line).
uint16_t ReadDocRecord(std::string& text);
// The line the last ReadDocRecord read, as it was read.
const std::string& LastDocLine();
// A whole untagged line; the numeric forms give 0, or -1.
bool ReadDocLine(std::string& line);
int16_t ReadDocLine(int16_t* value);
int16_t ReadDocLine(double* value);
int16_t ReadDocLine(double* a, double* b);
bool ReadTextDocRecords(std::string& text, size_t length);
// `digits` hex digits into `buffer` (digits / 2 bytes at most `capacity`);
// any character but 0-9 and A-F counts as 0.
bool ReadRawDocRecords(uint8_t* buffer, size_t capacity, size_t digits);

// The tag of a line as ReadDocRecord reports it.
uint16_t DocLineTag(const std::string& line);

// A record whose value is the size of a block that follows a second record:
// a text block of that many bytes, or a hex block of that many digits.
struct DocBlockRule {
  uint16_t sizeTag, dataTag;
  bool hex;
};
// The rest of a group whose opener was just read, into `bytes` as the file
// has it (line ends as CR), its closing line included: the blocks that
// `rules` name are taken whole, lines are not cut. At most `limit` bytes;
// false (the file failed) when the group is longer or cut short.
bool ReadDocGroupBytes(std::string& bytes, const DocBlockRule* rules, size_t ruleCount, size_t limit);

// The value of a hex digit 0-9 or A-F, or -1; with `lowerToo` a-f count
// as well (tags and byte values are read in either case, blocks and run
// lines only in upper case).
// (Inline: run records are read digit by digit.)
inline int DocHexDigit(char c, bool lowerToo = false) {
  unsigned u = static_cast<unsigned char>(c);
  if (u - '0' < 10u) return static_cast<int>(u - '0');
  if (u - 'A' < 6u) return static_cast<int>(u - 'A' + 10);
  if (lowerToo && u - 'a' < 6u) return static_cast<int>(u - 'a' + 10);
  return -1;
}

// Values of tagged records.
int16_t GetDocShort(const std::string& text);
int32_t GetDocLong(const std::string& text);
uint32_t GetDocUnsigned(const std::string& text);
double GetDocDouble(const std::string& text);
Boolean GetDocBoolean(const std::string& text);
uint8_t GetDocByteValue(const std::string& text);
// The text value cut to `capacity` - 1 bytes into `out`.
void GetDocValue(const std::string& text, char* out, size_t capacity);

// The double as the document writes it ("%lf"), held within the value limit.
std::string DocDoubleText(double value);
