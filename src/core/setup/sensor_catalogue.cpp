/*
 * Reads the analog and digital sensor lists from resource blobs and fills channel records from
 * them. Entries vary in length and have no index, so a lookup parses each entry in full to find
 * the next, then reads the matching one again into the record. Reads go through a bounded cursor
 * whose failure flag is checked after a group of them; a damaged entry leaves the record cleared
 * and yields id 0. PlugSensor builds on this, freeing and claiming digital channels in gChSetup.
 * FindStartupSensors has to run first if the motion sensor is to get its own plug icon.
 */
#include "setup/sensor_catalogue.h"

#include <cstring>

#include "setup/channel_rules.h"
#include "shell/alerts.h"
#include "shell/chars.h"
#include "shell/number_format.h"
#include "shell/resources.h"
#include "shell/strings.h"
#include "resource_ids.h"

// Each stays 0 until FindStartupSensors finds its sensor, so 0 means unknown.
int16_t gPowerAmpID = 0, gMotionSensorID = 0, gRotationSensorID = 0;

namespace {

constexpr int kMaxCatalogueString = 255;  // 254 characters and the NUL

// A bounded reader over one stream.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  // Once false it stays false: later reads give 0 or an empty string and do not move, so a caller
  // can make several reads and check once.
  bool ok = true;
  int16_t Int() {
    if (!ok || end - p < 2) {
      ok = false;
      return 0;
    }
    // The low byte comes first: 0x2C, 0x01 reads as 300.
    int16_t v = static_cast<int16_t>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  void Text(char* out, int maxLen) {
    char scratch[kMaxCatalogueString];
    // A null target skips the string but still checks and consumes it.
    if (!out) {
      out = scratch;
      maxLen = kMaxCatalogueString;
    }
    if (!ok) {
      out[0] = '\0';
      return;
    }
    const uint8_t* next = ExtractResourceString(out, maxLen, p, end);
    if (!next) ok = false;
    else p = next;
  }
  double Number() {
    char buf[kMaxCatalogueString];
    Text(buf, sizeof buf);
    return StringToDouble(buf);
  }
};

// Replaces the record's calculations. The stream puts the long name before the short one. On a
// failed read the list may end with a half-filled item, so callers have to check the cursor and
// discard the record.
void CopyCalcs(Cursor& c, ChSetupRec& r) {
  int16_t n = c.Int();
  r.calcs.clear();
  // A count outside 0 to 100 is taken as damage, before it can drive the loop.
  if (n < 0 || n > 100) {
    c.ok = false;
    return;
  }
  for (int16_t i = 0; i < n && c.ok; ++i) {
    CalcRec calc;
    c.Text(calc.longName, kCalcLongName);
    c.Text(calc.shortName, kCalcShortName);
    c.Text(calc.units, kCalcUnits);
    c.Text(calc.expression, kCalcExpression);
    r.calcs.push_back(calc);
  }
}

// Skips the rest of a digital entry after its names; false when damaged.
bool SkipDigitalBody(Cursor& c, int16_t& iconID) {
  // The order of reads here must match FindDigitalSensorResource, or the walk loses its place in
  // the stream.
  int16_t channels = c.Int();
  iconID = c.Int();
  if (channels < 1 || channels > 4) return false;
  // One plug icon for each channel after the first.
  for (int i = 1; i < channels; ++i) c.Int();
  int16_t measures = c.Int();
  if (measures < 0 || measures > kMaxMeasurements) return false;
  for (int i = 0; i < measures; ++i) {
    c.Int();
    c.Text(nullptr, 0);
  }
  int16_t params = c.Int();
  if (params < 0 || params > kMaxParams) return false;
  // Each parameter is four strings: long name, short name, value and units.
  for (int i = 0; i < params * 4; ++i) c.Text(nullptr, 0);
  int16_t calcs = c.Int();
  if (calcs < 0 || calcs > 100) return false;
  for (int i = 0; i < calcs * 4; ++i) c.Text(nullptr, 0);
  return c.ok;
}

bool SkipAnalogBody(Cursor& c, int16_t& iconID) {
  iconID = c.Int();
  for (int i = 0; i < 6; ++i) c.Text(nullptr, 0);  // measurement, units, four numbers
  c.Int();                                          // sensitivity
  int16_t calcs = c.Int();
  if (calcs < 0 || calcs > 100) return false;
  for (int i = 0; i < calcs * 4; ++i) c.Text(nullptr, 0);
  return c.ok;
}

// Reads one entry and returns the start of the next. Null means the closing id of 0, the end of
// the data or a damaged entry; the caller can't tell which.
const uint8_t* NextEntry(CatalogueStream stream, const uint8_t* entry, char* english, char* spanish,
                         int16_t& id, int16_t& iconID, bool digital) {
  if (!entry || stream.empty()) return nullptr;
  Cursor c{entry, stream.data() + stream.size()};
  id = c.Int();
  if (!c.ok || id == 0) return nullptr;
  c.Text(english, kMaxCatalogueString);
  c.Text(spanish, kMaxCatalogueString);
  bool ok = digital ? SkipDigitalBody(c, iconID) : SkipAnalogBody(c, iconID);
  return ok && c.ok ? c.p : nullptr;
}

// Finds the entry's start by name or id.
const uint8_t* Locate(CatalogueStream stream, const char* name, int16_t id, bool digital) {
  const uint8_t* p = stream.data();
  char english[kMaxCatalogueString], spanish[kMaxCatalogueString];
  int16_t entryId = 0, icon = 0;
  while (p) {
    const uint8_t* next = NextEntry(stream, p, english, spanish, entryId, icon, digital);
    // Tested before the match, so an entry is returned only if its whole body could be walked. An
    // entry behind a damaged one can't be reached.
    if (!next) return nullptr;
    if (name ? std::strcmp(name, english) == 0 : entryId == id) return p;
    p = next;
  }
  return nullptr;
}

}  // namespace

CatalogueStream AnalogCatalogue() { return FindResourceBlob("SnsA", 0); }
CatalogueStream DigitalCatalogue() { return FindResourceBlob("SnsD", 0); }

// Copies a NUL-terminated string and returns the position after its NUL, or null when it is too
// long or has no end. Text that doesn't fit in maxLen is cut from the copy but still consumed, so
// the next read starts at the right place.
const uint8_t* ExtractResourceString(char* out, int maxLen, const uint8_t* src, const uint8_t* end) {
  int n = 0;
  const uint8_t* p = src;
  while (p < end && *p) {
    // The limit is on the source, whatever the size of the target: 254 bytes pass, a 255th fails.
    if (p - src >= kMaxCatalogueString - 1) {
      out[0] = '\0';
      return nullptr;  // longer than any catalogue string may be
    }
    // A two-byte character is copied or dropped whole, so the copy does not end in half of one.
    int len = TwoByte(reinterpret_cast<const char*>(p)) && p + 1 < end && p[1] ? 2 : 1;
    if (n + len <= maxLen - 1) {
      std::memcpy(out + n, p, static_cast<size_t>(len));
      n += len;
    }
    p += len;
  }
  out[n] = '\0';
  if (p >= end) return nullptr;  // no NUL before the end of the stream
  return p + 1;
}

const uint8_t* GetNextAnalog(CatalogueStream stream, const uint8_t* entry, char* englishName,
                             char* spanishName, int16_t& id, int16_t& iconID) {
  return NextEntry(stream, entry, englishName, spanishName, id, iconID, false);
}

const uint8_t* GetNextDigital(CatalogueStream stream, const uint8_t* entry, char* englishName,
                              char* spanishName, int16_t& id, int16_t& iconID) {
  return NextEntry(stream, entry, englishName, spanishName, id, iconID, true);
}

int16_t FindAnalogSensorResource(CatalogueStream stream, const char* name, int16_t id,
                                 ChSetupRec& r) {
  const uint8_t* entry = Locate(stream, name, id, false);
  if (!entry) return 0;
  // Starts over at the entry's id, since Locate returns the start of the entry and not its body.
  Cursor c{entry, stream.data() + stream.size()};
  int16_t found = c.Int();
  c.Text(nullptr, 0);
  c.Text(r.sensorName, kSetupText);
  r.sensorIcon = c.Int();
  c.Text(r.measurementName, kSetupText);
  c.Text(r.units, kSetupText);
  r.lowVolts = c.Number();
  r.lowValue = c.Number();
  r.highVolts = c.Number();
  r.highValue = c.Number();
  r.slope = CalibrationSlope(r.lowVolts, r.lowValue, r.highVolts, r.highValue);
  int16_t stored = c.Int();
  // Only three gains are kept: a stored 5 becomes 1, 25 becomes 10 and 200 becomes 100.
  r.sensitivity = stored <= 9 ? 1 : stored >= 100 ? 100 : 10;
  CopyCalcs(c, r);
  // Fields were written as they were read, so a failure has to wipe the record instead of leaving
  // half a sensor.
  if (!c.ok) {
    r.ClearSensor();
    return 0;
  }
  r.sensorID = found;
  return found;
}

int16_t FindDigitalSensorResource(CatalogueStream stream, const char* name, int16_t id,
                                  ChSetupRec& r) {
  const uint8_t* entry = Locate(stream, name, id, true);
  if (!entry) return 0;
  Cursor c{entry, stream.data() + stream.size()};
  int16_t found = c.Int();
  c.Text(nullptr, 0);
  c.Text(r.sensorName, kSetupText);
  // Locate has already walked this entry, so the count is between 1 and 4 and the loops below stay
  // short.
  r.numChannels = c.Int();
  int16_t icon = c.Int();
  // The sign of the icon is a flag: -200 means icon 200 with setupOnPlug set.
  r.setupOnPlug = icon < 0 ? TRUE : FALSE;
  r.sensorIcon = icon < 0 ? -icon : icon;
  for (int i = 0; i < 3; ++i) r.extraPlugIcons[i] = 0;
  for (int i = 1; i < r.numChannels; ++i) {
    int16_t plug = c.Int();
    if (i <= 3) r.extraPlugIcons[i - 1] = plug;
  }
  // Sets one bit for each channel, from the sensor's own upwards: bit 2 with two channels gives 6,
  // bit 1 with three gives 7. The record's channelBit must therefore be set before the call.
  uint8_t mask = r.channelBit;
  for (int i = 1; i < r.numChannels; ++i) mask = static_cast<uint8_t>((mask << 1) | r.channelBit);
  r.channelMask = mask;
  r.numMeasurements = c.Int();
  bool ok = r.numMeasurements >= 0 && r.numMeasurements <= kMaxMeasurements;
  for (int m = 0; ok && m < r.numMeasurements; ++m) {
    DigitalMeasurement& dm = r.measurements[m];
    // Starts from zero so that steps of an earlier sensor don't remain behind a shorter list.
    dm = DigitalMeasurement{};
    dm.measType = c.Int();
    char timing[kMaxCatalogueString];
    c.Text(timing, sizeof timing);
    // Pairs of (channel offset digit, transition); a digit with nothing
    // after it ends the measurement. A sensor spans at most four channels,
    // so any other character where a digit belongs makes the entry unusable.
    for (const char* s = timing; s[0] && dm.numSteps < kMaxSteps; s += 2) {
      if (s[0] < '0' || s[0] > '3') {
        ok = false;
        break;
      }
      if (!s[1]) break;
      // The high half names the channel and the low half repeats it for a '/' transition: with
      // channelBit 2, "1/" gives 0x44, and another second character gives 0x40.
      uint8_t b = static_cast<uint8_t>(r.channelBit << (s[0] - '0'));
      dm.steps[dm.numSteps++] = static_cast<uint8_t>((b << 4) | (s[1] == '/' ? b : 0));
    }
  }
  if (ok) {
    r.numParams = c.Int();
    ok = r.numParams >= 0 && r.numParams <= kMaxParams;
  }
  for (int p = 0; ok && p < r.numParams; ++p) {
    SensorParam& sp = r.params[p];
    c.Text(sp.longName, sizeof sp.longName);
    c.Text(sp.shortName, sizeof sp.shortName);
    sp.value = c.Number();
    c.Text(sp.units, sizeof sp.units);
  }
  if (ok) CopyCalcs(c, r);
  // Covers both kinds of failure, a value out of range and a stream that ended early.
  if (!ok || !c.ok) {
    r.ClearSensor();
    return 0;
  }
  // Set last, once the whole entry has been read.
  r.sensorID = found;
  return found;
}

int16_t GetAnalogSensorResource(const char* name, ChSetupRec& r) {
  return FindAnalogSensorResource(AnalogCatalogue(), name, 0, r);
}
int16_t GetAnalogSensorResource(int16_t id, ChSetupRec& r) {
  return FindAnalogSensorResource(AnalogCatalogue(), nullptr, id, r);
}
int16_t GetDigitalSensorResource(const char* name, ChSetupRec& r) {
  return FindDigitalSensorResource(DigitalCatalogue(), name, 0, r);
}
int16_t GetDigitalSensorResource(int16_t id, ChSetupRec& r) {
  return FindDigitalSensorResource(DigitalCatalogue(), nullptr, id, r);
}

void GetResourceName(const char* listName, int16_t id, char* englishName) {
  // Stays empty if the list name is neither of the two or the id isn't found.
  englishName[0] = '\0';
  bool digital = std::strcmp(listName, "SnsD") == 0;
  if (!digital && std::strcmp(listName, "SnsA") != 0) return;
  CatalogueStream stream = digital ? DigitalCatalogue() : AnalogCatalogue();
  const uint8_t* entry = Locate(stream, nullptr, id, digital);
  if (!entry) return;
  Cursor c{entry, stream.data() + stream.size()};
  c.Int();
  c.Text(englishName, kMaxCatalogueString);
}

std::vector<CatalogueItem> ListCatalogue(CatalogueStream stream, bool digital) {
  std::vector<CatalogueItem> out;
  const uint8_t* p = stream.data();
  char english[kMaxCatalogueString], spanish[kMaxCatalogueString];
  int16_t id = 0, icon = 0;
  // NextEntry's result becomes the next position, and its null ends the loop, so a damaged entry
  // shortens the list. Items carry the Spanish name and the icon without its sign.
  while (p && (p = NextEntry(stream, p, english, spanish, id, icon, digital)) != nullptr)
    out.push_back({id, spanish, icon < 0 ? -icon : icon});
  return out;
}

bool FindStartupSensors() {
  ChSetupRec scratch;
  gPowerAmpID = GetAnalogSensorResource(LoadResourceString(kMsgPowerAmplifier).c_str(), scratch);
  // A new record for each lookup, so nothing of the previous sensor carries over. Only the ids are
  // kept.
  scratch = ChSetupRec{};
  gMotionSensorID = GetDigitalSensorResource(LoadResourceString(kMsgMotionSensor).c_str(), scratch);
  scratch = ChSetupRec{};
  gRotationSensorID = GetDigitalSensorResource(LoadResourceString(kMsgRotationalSensor).c_str(), scratch);
  // False if even one is missing; the ids that were found stay set.
  return gPowerAmpID && gMotionSensorID && gRotationSensorID;
}

// Puts the chosen sensor on record index. False is returned only when a digital sensor needs more
// channels than are free; an unknown id leaves the record empty and still returns true.
bool PlugSensor(int index, int16_t chosenId, int16_t boxDigitalChannels, CatalogueStream analog,
                CatalogueStream digital) {
  ChSetupRec& r = gChSetup[index];
  if (r.channelKind == kAnalogChannel) {
    r.ClearSensor();
    int16_t found = FindAnalogSensorResource(analog, nullptr, chosenId, r);
    // Has to follow the lookup, which sets the sensitivity from the catalogue.
    if (index == 6) r.sensitivity = 1;  // channel C has no sensitivity choice
    r.plugIconID = found ? kStandardPlugIcon : 0;
    return true;
  }
  // Whatever occupies this channel goes first, all its channels with it.
  if (r.plugIconID) {
    // A further channel has a plug icon but sensorID 0, so walking down finds the record that owns
    // it: for a sensor on records 1 and 2, starting at 2 stops at 1.
    int primary = index;
    while (primary > 0 && gChSetup[primary].sensorID == 0) --primary;
    ChSetupRec& old = gChSetup[primary];
    // Taken before ClearSensor resets numChannels.
    int channels = old.numChannels > 0 ? old.numChannels : 1;
    for (int i = primary; i < primary + channels && i < kFirstAnalogRecord; ++i) {
      // ClearSensor keeps plugIconID, so each channel has to be marked free by hand.
      gChSetup[i].plugIconID = 0;
      gChSetup[i].sensorID = 0;
    }
    old.ClearSensor();
  }
  r.ClearSensor();
  int16_t found = FindDigitalSensorResource(digital, nullptr, chosenId, r);
  if (!found) {
    r.plugIconID = 0;
    return true;
  }
  r.plugIconID = found == gMotionSensorID ? kMotionPlugIcon : kStandardPlugIcon;
  for (int k = 1; k < r.numChannels; ++k) {
    int next = index + k;
    // The next record must be digital, empty and present on the box. A three-channel sensor on
    // record 2 claims record 3 and then fails at 4.
    bool fits = next < kFirstAnalogRecord && gChSetup[next].channelKind == kDigitalChannel &&
                gChSetup[next].plugIconID == 0 && next + 1 <= boxDigitalChannels;
    if (!fits) {
      ErrorAlert(kDlgAlertGeneral, kMsgNoFreeDigitalChannels);
      // Gives back only the channels claimed so far; the one that failed belongs to something else
      // or doesn't exist. The sensor that was here before is not restored.
      for (int j = 1; j < k; ++j) gChSetup[index + j].plugIconID = 0;
      r.plugIconID = 0;
      r.sensorID = 0;
      r.ClearSensor();
      return false;
    }
    // Marks the channel as taken while its sensorID stays 0, which is how the search for the
    // primary record recognises it later.
    gChSetup[next].plugIconID = r.extraPlugIcons[k - 1];
  }
  return true;
}
