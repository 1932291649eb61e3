#include "data/data_set.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "data/data_cache.h"
#include "records/doc_records.h"
#include "drivers/signal_interface.h"
#include "shell/progress.h"
#include "shell/util.h"
#include "platform/temp_files.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

constexpr char kPrefix[] = "TWX";

void Put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t Get(const uint8_t*& p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  p += bytes;
  return v;
}

}  // namespace

std::string RunName(int16_t runNumber) {
  return LoadResourceString(kMsgRunPrefix) + std::to_string(runNumber);  // "Pasada #"
}

DataSet::DataSet(const char* name, int16_t runNumber, const SampleState* state, long size)
    : name_(name ? name : ""), runNumber_(runNumber) {
  size_t available = AvailableBlockBytes();
  size_t bytes;
  if (size == -1) {
    bytes = available / 3;
    if (bytes < static_cast<size_t>(kMinRecordingBuffer)) {
      ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForRun);
      exceptionCode_ = -1;
      return;
    }
  } else {
    bytes = size <= 0 ? 2 : static_cast<size_t>(size);
    if (bytes > available) {
      ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForRun);
      exceptionCode_ = -1;
      return;
    }
  }
  buffer_.assign(bytes, 0);
  if (state) state_ = *state;
}

int16_t DataSet::PercentFull() const {
  long size = static_cast<long>(buffer_.size());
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

int16_t DataSet::Write() {
  int error = 0;
  fileNumber_ = CreateTempFile(kPrefix, error);
  std::string path = TempFileName(kPrefix, fileNumber_);
  std::FILE* f = fileNumber_ ? std::fopen(path.c_str(), "wb") : nullptr;
  if (!f) {
    FileErrorAlert(kMsgCreateDataSetFailed, static_cast<int16_t>(error ? error : FileErrorCode(errno)));
    return 1;
  }
  std::vector<uint8_t> header = Header(UsedBytes(), runNumber_, state_);
  auto fail = [&](int16_t result) {
    std::fclose(f);
    std::remove(path.c_str());
    FileErrorAlert(kMsgWriteDataSetFailed, 1);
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

const DataSetEntry* FindDataSetEntry(const char* name) {
  for (const DataSetEntry& e : DataSetList())
    if (e.name == (name ? name : "")) return &e;
  return nullptr;
}

DataSet* LoadDataSet(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) {
    FileErrorAlert(kMsgOpenDataSetFailed, kMsgDataSetMissing);
    return nullptr;
  }
  std::FILE* f = std::fopen(TempFileName(kPrefix, e->fileNumber).c_str(), "rb");
  if (!f) {
    FileErrorAlert(kMsgOpenDataSetFailed, FileErrorCode(errno));
    return nullptr;
  }
  uint8_t header[kDataSetHeaderBytes];
  long bytes = 0;
  int16_t run = 0;
  SampleState state;
  if (std::fread(header, 1, sizeof header, f) != sizeof header ||
      !DataSet::ParseHeader(header, bytes, run, state)) {
    std::fclose(f);
    FileErrorAlert(kMsgReadDataSetFailed, 1);
    return nullptr;
  }
  DataSet* d = NewDataSet(name, run, &state, bytes);
  if (!d) {
    std::fclose(f);
    return nullptr;
  }
  size_t got = bytes ? std::fread(d->FirstData(), 1, static_cast<size_t>(bytes), f) : 0;
  std::fclose(f);
  if (got != static_cast<size_t>(bytes)) {
    FileErrorAlert(kMsgReadDataSetFailed, 1);
    delete d;
    return nullptr;
  }
  d->Advance(bytes);
  return d;
}

int16_t GetDataSetRunNumber(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) return gRunNumber;
  std::FILE* f = std::fopen(TempFileName(kPrefix, e->fileNumber).c_str(), "rb");
  if (!f) return gRunNumber;
  uint8_t header[kDataSetHeaderBytes];
  size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got != sizeof header) {
    FileErrorAlert(kMsgReadDataSetFailed, 1);
    return gRunNumber;
  }
  long bytes;
  int16_t run;
  SampleState s;
  DataSet::ParseHeader(header, bytes, run, s);
  return run;
}

void DeleteDataSetFile(const char* name) {
  const DataSetEntry* e = FindDataSetEntry(name);
  if (!e) {
    FileErrorAlert(kMsgOpenDataSetFailed, kMsgDataSetMissing);
    return;
  }
  if (std::remove(TempFileName(kPrefix, e->fileNumber).c_str()) != 0)
    FileErrorAlert(kMsgDeleteDataSetFailed, FileErrorCode(errno));
}

void DataSet::Save() {
  WriteDocRecord(kTagRun);
  WriteDocRecord(kTagRunName, name_);
  WriteDocRecord(kTagRunNumber, runNumber_);
  WriteDocRecord(kTagRunBytes, static_cast<int32_t>(UsedBytes()));
  WriteDocRecord(kTagRunBasePeriod, static_cast<int32_t>(state_.basePeriod));
  WriteDocRecord(kTagRunPeriodMultiplier, static_cast<int32_t>(state_.periodMultiplier));
  WriteDocByteRecord(kTagRunAnalogMask, state_.analogMask);
  for (int i = 0; i < 4; ++i) WriteDocRecord(static_cast<uint16_t>(0x809 + i), int16_t{state_.analogGain[i]});
  WriteDocByteRecord(kTagRunDigitalMask, state_.digitalMask);
  WriteDocByteRecord(kTagRunTimingMask, state_.timingMask);
  WriteDocByteRecord(kTagRunCountMask, state_.countMask);
  WriteDocRecord(kTagRunData);
  std::string title = LoadResourceString(kMsgWritingRunPrefix) + name_;  // "Escribiendo el Grupo de Datos: "
  ProgressDisplay(kProgressBegin, UsedBytes(), title.c_str());
  size_t sampleLength = 1 + 2 * static_cast<size_t>(CountSetBits(state_.analogMask) +
                                                    CountSetBits(state_.countMask));
  for (size_t pos = 0; pos < used_;) {
    size_t length = StreamRecordLength(buffer_[pos], sampleLength);
    if (length == 0 || pos + length > used_) break;
    if (WriteDocHexLine(&buffer_[pos], length) != 0) break;
    pos += length;
    ProgressDisplay(kProgressReport, static_cast<long>(used_ - pos), nullptr);
  }
  ProgressDisplay(kProgressEnd, 0, nullptr);
  WriteDocRecord(kDocEnd);
}

void DataSet::Open(uint16_t tag, const std::string& text) {
  switch (tag) {
    case kTagRunBasePeriod: state_.basePeriod = static_cast<uint32_t>(std::max(0, GetDocLong(text))); break;
    case kTagRunPeriodMultiplier: state_.periodMultiplier = static_cast<uint32_t>(std::max(0, GetDocLong(text))); break;
    case kTagRunAnalogMask: state_.analogMask = GetDocByteValue(text); break;
    case kTagRunGain1: case kTagRunGain2: case kTagRunGain3: case kTagRunGain4:
      state_.analogGain[tag - 0x809] = static_cast<uint8_t>(GetDocShort(text));
      break;
    case kTagRunDigitalMask: state_.digitalMask = GetDocByteValue(text); break;
    case kTagRunTimingMask: state_.timingMask = GetDocByteValue(text); break;
    case kTagRunCountMask: state_.countMask = GetDocByteValue(text); break;
    default: break;
  }
}

bool DataSet::ReadDocRecords(long bytes, uint16_t tag) {
  used_ = 0;
  std::vector<uint8_t> raw;
  size_t want = static_cast<size_t>(std::max<long>(bytes, 0));
  std::string line;
  for (;;) {
    if (!ReadDocLine(line)) return false;
    if (line == "FFFF") break;  // the group's end
    if (raw.size() >= want) continue;  // more than announced: dropped
    int digits = 0;
    uint8_t byte = 0;
    for (char c : line) {
      int d = DocHexDigit(c);
      if (d < 0) continue;
      byte = static_cast<uint8_t>((byte << 4) | d);
      if (++digits == 2) {
        raw.push_back(byte);
        digits = 0;
        byte = 0;
      }
    }
  }
  if (raw.size() > want) raw.resize(want);
  if (tag == kTagRunDataOldest || tag == kTagRunDataOld) {
    // Older runs: a separate byte of digital states after the header of
    // sample and event records, and (oldest) analog values in other units.
    size_t analog = static_cast<size_t>(CountSetBits(state_.analogMask));
    size_t sampleLength = 2 + 2 * (analog + static_cast<size_t>(CountSetBits(state_.countMask)));
    std::vector<uint8_t> out;
    for (size_t pos = 0; pos < raw.size();) {
      uint8_t kind = raw[pos] & 0xF0;
      size_t length = kind == 0x10 ? sampleLength : kind == 0x20 ? 6 : StreamRecordLength(raw[pos], 0);
      if (length == 0 || pos + length > raw.size()) break;
      if (kind == 0x10 || kind == 0x20) {
        out.push_back(static_cast<uint8_t>(kind | (raw[pos + 1] & 0x0F)));
        size_t first = out.size();
        out.insert(out.end(), raw.begin() + static_cast<long>(pos) + 2,
                   raw.begin() + static_cast<long>(pos + length));
        if (kind == 0x10 && tag == kTagRunDataOldest) {
          for (size_t j = 0; j < analog && j < 5; ++j) {
            uint8_t* v = &out[first + 2 * j];
            int value = static_cast<int16_t>((v[0] << 8) | v[1]);
            uint8_t g = state_.analogGain[j];
            if (g == 2) value /= 2;
            else if (g == 10 || g == 100) value = std::clamp(value * g, -32768, 32767);
            v[0] = static_cast<uint8_t>(value >> 8);
            v[1] = static_cast<uint8_t>(value);
          }
        }
      } else {
        out.insert(out.end(), raw.begin() + static_cast<long>(pos),
                   raw.begin() + static_cast<long>(pos + length));
      }
      pos += length;
    }
    raw.swap(out);
  }
  size_t n = std::min(raw.size(), buffer_.size());
  std::copy(raw.begin(), raw.begin() + static_cast<long>(n), buffer_.begin());
  used_ = n;
  return true;
}

int gDataListSelection = -1;
std::vector<int> gDataListSelected;

void SetDataListSelection(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  gDataListSelected = std::move(rows);
  gDataListSelection = gDataListSelected.empty() ? -1 : gDataListSelected.front();
}
