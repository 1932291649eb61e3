// A sensor placed by the user has its formulas checked: the catalogue is
// outside input to the formula language.
#pragma once

#include "setup/sensor_catalogue.h"

// PlugSensor, then the placed sensor's formulas in order, up to the first
// bad one, which is alerted (205/14101); the sensor stays plugged.
bool PlugSensorAndCheck(int index, int16_t chosenId, int16_t boxDigitalChannels,
                        CatalogueStream analog = AnalogCatalogue(),
                        CatalogueStream digital = DigitalCatalogue());
