// The built-in sensor catalogue: the analog list "SnsA" and the digital list
// "SnsD", byte streams of entries read afresh on every lookup.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "setup/ch_setup.h"

using CatalogueStream = std::span<const uint8_t>;

// The built-in lists (empty when missing).
CatalogueStream AnalogCatalogue();
CatalogueStream DigitalCatalogue();

// Copies the string at `src` (at most maxLen - 1 characters, a double-byte
// character counting as one) and returns the position after its NUL;
// nullptr when the string does not end before `end` or is longer than a
// catalogue string may be.
const uint8_t* ExtractResourceString(char* out, int maxLen, const uint8_t* src, const uint8_t* end);

// Reads the entry at `entry` of `stream`; returns the next entry, or
// nullptr at the end of the list or for a damaged entry.
const uint8_t* GetNextAnalog(CatalogueStream stream, const uint8_t* entry, char* englishName,
                             char* spanishName, int16_t& id, int16_t& iconID);
const uint8_t* GetNextDigital(CatalogueStream stream, const uint8_t* entry, char* englishName,
                              char* spanishName, int16_t& id, int16_t& iconID);

// Finds an entry by English name (exact) when `name` is given, else by id,
// and copies it into the sensor description of `record`. Returns the id, or
// 0 (record's sensor description cleared when the copy failed).
int16_t FindAnalogSensorResource(CatalogueStream stream, const char* name, int16_t id,
                                 ChSetupRec& record);
int16_t FindDigitalSensorResource(CatalogueStream stream, const char* name, int16_t id,
                                  ChSetupRec& record);

int16_t GetAnalogSensorResource(const char* name, ChSetupRec& record);
int16_t GetAnalogSensorResource(int16_t id, ChSetupRec& record);
int16_t GetDigitalSensorResource(const char* name, ChSetupRec& record);
int16_t GetDigitalSensorResource(int16_t id, ChSetupRec& record);

// The English name of entry `id` of "SnsA" or "SnsD"; empty when unknown.
void GetResourceName(const char* listName, int16_t id, char* englishName);

// One entry as the chooser lists it.
struct CatalogueItem {
  int16_t id;
  std::string spanishName;  // Windows-1252
  int icon;                 // absolute icon id
};
std::vector<CatalogueItem> ListCatalogue(CatalogueStream stream, bool digital);

// The start-up lookups.
extern int16_t gPowerAmpID, gMotionSensorID, gRotationSensorID;
// False when one of the three is missing (start-up must not go on).
bool FindStartupSensors();

// What the chooser does once the user picked `chosenId` (0: nothing) for
// record `index`: removes what the channel held, plugs the new sensor and
// claims the further channels it needs on a box with `boxDigitalChannels`.
// False when a multi-channel sensor did not fit (alert 212/21209 shown).
// (The chooser itself calls PlugSensorAndCheck, which checks the formulas.)
bool PlugSensor(int index, int16_t chosenId, int16_t boxDigitalChannels,
                CatalogueStream analog = AnalogCatalogue(), CatalogueStream digital = DigitalCatalogue());
