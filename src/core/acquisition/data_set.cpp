/*
 * Holds a run's raw bytes in one fixed buffer and moves them to and from numbered temporary files.
 * A file is a header of run number and sample settings followed by the used bytes, and Header and
 * ParseHeader must agree on its layout field by field. Loading finds the file number through the
 * shared DataSetList, sizes a new buffer from the header, reads into it and then advances the used
 * count. Writing sets the file number but adds no list entry.
 */
#include "acquisition/data_set.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "acquisition/data_cache.h"
#include "platform/temp_files.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/strings.h"

namespace {

constexpr char kPrefix[] = "TWX";

// Stores the low byte first whatever the machine's byte order, so 0x0102 in two bytes becomes 02
// 01.
void Put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Moves the caller's pointer past the bytes read, so successive calls walk through the header.
uint64_t Get(const uint8_t*& p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  p += bytes;
  return v;
}

}  // namespace

std::string RunName(int16_t runNumber) {
  return LoadResourceString(12818) + std::to_string(runNumber);  // "Pasada #"
}

// A size of -1 asks for a third of the available memory; other sizes below 1 become 2 bytes. On
// refusal the alert has been shown, exceptionCode_ is -1 and the buffer stays empty.
DataSet::DataSet(const char* name, int16_t runNumber, const SampleState* state, long size)
    : name_(name ? name : ""), runNumber_(runNumber) {
  size_t available = AvailableBlockBytes();
  size_t bytes;
  if (size == -1) {
    bytes = available / 3;
    if (bytes < static_cast<size_t>(kMinRecordingBuffer)) {
      ErrorAlert(203, 20302);
      exceptionCode_ = -1;
      return;
    }
  } else {
    bytes = size <= 0 ? 2 : static_cast<size_t>(size);
    if (bytes > available) {
      ErrorAlert(203, 20302);
      exceptionCode_ = -1;
      return;
    }
  }
  buffer_.assign(bytes, 0);
  if (state) state_ = *state;
}

int16_t DataSet::PercentFull() const {
  long size = static_cast<long>(buffer_.size());
  // The free share is rounded down, so 1000 bytes with 255 free count as 100 - 25 = 75 percent
  // full.
  return size ? static_cast<int16_t>(100 - FreeBytes() * 100 / size) : 0;
}

void DataSet::Advance(long n) {
  used_ = std::min(buffer_.size(), used_ + static_cast<size_t>(std::max<long>(n, 0)));
}

std::vector<uint8_t> DataSet::Header(long dataBytes, int16_t runNumber, const SampleState& s) {
  std::vector<uint8_t> h;
  Put(h, static_cast<uint32_t>(dataBytes), 4);
  Put(h, static_cast<uint16_t>(runNumber), 2);
  Put(h, s.basePeriod, 4);
  Put(h, s.periodMultiplier, 4);
  h.push_back(s.analogMask);
  for (uint8_t g : s.analogGain) h.push_back(g);
  h.push_back(s.digitalMask);
  h.push_back(s.timingMask);
  h.push_back(s.countMask);
  h.push_back(s.motionMask);
  uint64_t rate;
  std::memcpy(&rate, &s.motionRate, 8);
  Put(h, rate, 8);
  return h;
}

bool DataSet::ParseHeader(const uint8_t* p, long& dataBytes, int16_t& runNumber, SampleState& s) {
  // Through int32_t a stored length with its top bit set turns negative, which the return value
  // reports. The other fields are filled in even then.
  dataBytes = static_cast<int32_t>(Get(p, 4));
  runNumber = static_cast<int16_t>(Get(p, 2));
  s.basePeriod = static_cast<uint32_t>(Get(p, 4));
  s.periodMultiplier = static_cast<uint32_t>(Get(p, 4));
  s.analogMask = *p++;
  for (uint8_t& g : s.analogGain) g = *p++;
  s.digitalMask = *p++;
  s.timingMask = *p++;
  s.countMask = *p++;
  s.motionMask = *p++;
  uint64_t rate = Get(p, 8);
  std::memcpy(&s.motionRate, &rate, 8);
  return dataBytes >= 0;
}

// Returns 0 when written, 1 when no file could be opened, 2 or 3 when the header or the data
// failed, and 4 when closing failed. Results 2 to 4 remove the partial file.
int16_t DataSet::Write() {
  int error = 0;
  fileNumber_ = CreateTempFile(kPrefix, error);
  std::string path = TempFileName(kPrefix, fileNumber_);
  std::FILE* f = fileNumber_ ? std::fopen(path.c_str(), "wb") : nullptr;
  if (!f) {
    FileErrorAlert(20607, static_cast<int16_t>(error ? error : FileErrorCode(errno)));
    return 1;
  }
  std::vector<uint8_t> header = Header(UsedBytes(), runNumber_, state_);
  auto fail = [&](int16_t result) {
    std::fclose(f);
    std::remove(path.c_str());
    FileErrorAlert(20609, 1);
    return result;
  };
  if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) return fail(2);
  if (used_ && std::fwrite(buffer_.data(), 1, used_, f) != used_) return fail(3);
  // A full disk may only show when the buffered bytes reach it.
  if (std::fflush(f) != 0) return fail(3);
  if (std::fclose(f) != 0) {
    std::remove(path.c_str());
    return 4;
  }
  return 0;
}

// The caller owns the result; nullptr means the constructor refused and has already alerted.
DataSet* NewDataSet(const char* name, int16_t runNumber, const SampleState* state, long size) {
  DataSet* d = new DataSet(name, runNumber, state, size);
  if (d->Exception()) {
    delete d;
    return nullptr;
  }
  return d;
}

std::vector<DataSetEntry>& DataSetList() {
  static std::vector<DataSetEntry> list;
  return list;
}

// The result points into the list's vector, so adding or removing entries can invalidate it. A
// null name looks up the empty one.
const DataSetEntry* FindDataSetEntry(const char* name) {
  for (const DataSetEntry& e : DataSetList())
    if (e.name == (name ? name : "")) return &e;
  return nullptr;
}

DataSet* LoadDataSet(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) {
    FileErrorAlert(20605, 19904);
    return nullptr;
  }
  std::FILE* f = std::fopen(TempFileName(kPrefix, e->fileNumber).c_str(), "rb");
  if (!f) {
    FileErrorAlert(20605, FileErrorCode(errno));
    return nullptr;
  }
  uint8_t header[kDataSetHeaderBytes];
  long bytes = 0;
  int16_t run = 0;
  SampleState state;
  if (std::fread(header, 1, sizeof header, f) != sizeof header ||
      !DataSet::ParseHeader(header, bytes, run, state)) {
    std::fclose(f);
    FileErrorAlert(20608, 1);
    return nullptr;
  }
  // ParseHeader has refused negative lengths, so a stored -1 cannot reach the constructor and ask
  // for a third of memory.
  DataSet* d = NewDataSet(name, run, &state, bytes);
  if (!d) {
    std::fclose(f);
    return nullptr;
  }
  size_t got = bytes ? std::fread(d->FirstData(), 1, static_cast<size_t>(bytes), f) : 0;
  std::fclose(f);
  if (got != static_cast<size_t>(bytes)) {
    FileErrorAlert(20608, 1);
    delete d;
    return nullptr;
  }
  // The read went straight into the buffer, which counts as unused until this call.
  d->Advance(bytes);
  return d;
}

// Falls back to the current gRunNumber when the data set is not listed or its header cannot be
// read.
int16_t GetDataSetRunNumber(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) return gRunNumber;
  std::FILE* f = std::fopen(TempFileName(kPrefix, e->fileNumber).c_str(), "rb");
  if (!f) return gRunNumber;
  uint8_t header[kDataSetHeaderBytes];
  size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got != sizeof header) {
    FileErrorAlert(20608, 1);
    return gRunNumber;
  }
  long bytes;
  int16_t run;
  SampleState s;
  DataSet::ParseHeader(header, bytes, run, s);
  return run;
}

// Removes the file only; its entry stays in DataSetList.
void DeleteDataSetFile(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) {
    FileErrorAlert(20605, 19904);
    return;
  }
  if (std::remove(TempFileName(kPrefix, e->fileNumber).c_str()) != 0)
    FileErrorAlert(20606, FileErrorCode(errno));
}
