#include "calc/sensor_formulas.h"

#include "calc/compiler.h"
#include "setup/ch_setup.h"

bool PlugSensorAndCheck(int index, int16_t chosenId, int16_t boxDigitalChannels,
                        CatalogueStream analog, CatalogueStream digital) {
  bool plugged = PlugSensor(index, chosenId, boxDigitalChannels, analog, digital);
  ChSetupRec& r = gChSetup[index];
  if (plugged && r.sensorID)
    for (CalcRec& c : r.calcs)
      if (CheckExpression(&r, c.expression) != 0) break;
  return plugged;
}
