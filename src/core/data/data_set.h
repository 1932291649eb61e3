// One recorded run: its raw record stream, the sample state it was taken
// with and its run number. Written to a temporary file at the stop and
// loaded again whenever a value of the run is needed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/sample_state.h"

constexpr long kMinRecordingBuffer = 66093;
constexpr int kDataSetHeaderBytes = 32;

class DataSet {
 public:
  // `size` -1: recording (a third of the memory available, at least
  // kMinRecordingBuffer); otherwise exactly `size` bytes. Without `state`
  // the current set-up's state is not known here: it is left empty.
  DataSet(const char* name, int16_t runNumber, const SampleState* state, long size);

  uint8_t* FirstData() { return buffer_.data(); }
  const uint8_t* FirstData() const { return buffer_.data(); }
  uint8_t* Position() { return buffer_.data() + used_; }
  long UsedBytes() const { return static_cast<long>(used_); }
  long FreeBytes() const { return static_cast<long>(buffer_.size() - used_); }
  int16_t PercentFull() const;
  void Empty() { used_ = 0; }
  // Drops everything from byte `n` on.
  void Truncate(size_t n) { used_ = std::min(used_, n); }
  // The acquisition cycle wrote `n` bytes at Position().
  void Advance(long n);
  const char* Name() const { return name_.c_str(); }
  int16_t RunNumber() const { return runNumber_; }
  const SampleState& State() const { return state_; }
  uint16_t FileNumber() const { return fileNumber_; }
  void RaiseException(int16_t code) { exceptionCode_ = code; }
  int16_t Exception() const { return exceptionCode_; }

  // Writes the run's file: 0, or 1 (not created), 2 (header), 3 (data),
  // 4 (close), with the file alert shown.
  int16_t Write();

  // The run's document records: 0800 to 0810, the raw records one a line in
  // hexadecimal, then the end record.
  void Save();
  // Sample-state records 0806 to 080F; other tags are not the run's.
  void Open(uint16_t tag, const std::string& text);
  // The raw records after 0803, 0805 or 0810, `bytes` of them, up to the
  // group's end (which is read too): false when the document failed.
  bool ReadDocRecords(long bytes, uint16_t tag);

  // The header of a data set file, and its parsing.
  static std::vector<uint8_t> Header(long dataBytes, int16_t runNumber, const SampleState& s);
  static bool ParseHeader(const uint8_t* bytes, long& dataBytes, int16_t& runNumber, SampleState& s);

 private:
  int16_t exceptionCode_ = 0;
  std::string name_;
  int16_t runNumber_ = 0;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  SampleState state_;
  uint16_t fileNumber_ = 0;
};

DataSet* NewDataSet(const char* name, int16_t runNumber, const SampleState* state, long size);

// The recorded runs: name, run number and file (the setup window's data list).
struct DataSetEntry {
  std::string name;
  int16_t runNumber;
  uint16_t fileNumber;
};
std::vector<DataSetEntry>& DataSetList();
// The selected lines of the data list in list order, and the first of them
// (or -1). Set together through SetDataListSelection.
extern int gDataListSelection;
extern std::vector<int> gDataListSelected;
void SetDataListSelection(std::vector<int> rows);
const DataSetEntry* FindDataSetEntry(const char* name);

DataSet* LoadDataSet(const char* name);
int16_t GetDataSetRunNumber(const char* name);
void DeleteDataSetFile(const char* name);

// "Pasada #" and the number.
std::string RunName(int16_t runNumber);
