#include "drivers/model_table.h"

#include <climits>

namespace {

constexpr PeriodStep kNoStep{INT16_MIN, 0};

// In search order: the SCSI boxes first, then the serial ones.
constexpr BoxModel kModels[] = {
    {kEgret, "Egret", BoxLink::SerialOrScsi, 136, 1005, 14309, 4, 4,
     {{{-1, 100}, {1, 4}, {3, 10}, {4, 20}}}, 100, 3600000000u,
     {1, 1, 1, 1, 100, 100, 100, 1, 1}, {400, 401, 402, 403, 751, 752, 753, 755, 754},
     true, 50000.0, true, true, false, 0, true, false,
     false, true, false},
    {kKite, "Kite", BoxLink::Scsi, 132, 1001, 14306, 4, 4,
     {{{-1, 100}, {1, 10}, {2, 20}, {4, 50}}}, 100, 100000,
     {1, 1, 1, 1, 100, 100, 1, 1, 1}, {400, 401, 402, 403, 404, 405, 406, 407, 0},
     true, 5000.0, false, false, false, 0, false, false,
     true, true, false},
    {kHeron, "Heron", BoxLink::Serial, 135, 1004, 14307, 3, 2,
     {{{1, 50}, kNoStep, kNoStep, kNoStep}}, 100, 3600000000u,
     {1, 1, 1, 1, 10, 10, 1, 1, 1}, {418, 419, 0, 0, 404, 405, 406, 0, 0},
     false, 0.0, false, false, true, 3072, true, true,
     false, true, true},
    {kWren, "Wren", BoxLink::Serial, 134, 1003, 14308, 3, 0,
     {{{2, 5000}, kNoStep, kNoStep, kNoStep}}, 10000, 100000,
     {1, 1, 1, 1, 10, 10, 1, 1, 1}, {0, 0, 0, 0, 404, 405, 406, 0, 0},
     false, 0.0, false, false, false, 0, false, false,
     false, false, true},
};

}  // namespace

uint32_t BoxModel::MinSamplePeriod(int16_t streams) const {
  for (const PeriodStep& s : periodSteps)
    if (s.maxStreams != INT16_MIN && streams <= s.maxStreams) return s.periodUs;
  return periodBeyond;
}

std::span<const BoxModel> BoxModels() { return kModels; }

const BoxModel* FindBoxModel(int16_t type) {
  for (const BoxModel& m : kModels)
    if (m.type == type) return &m;
  return nullptr;
}

ModelInterface::ModelInterface(int16_t modelType) : model_(FindBoxModel(modelType)) {
  if (!model_) {
    // An unknown type keeps the first row, so no capability call can fault.
    model_ = &kModels[0];
    RaiseException(-1);
    return;
  }
  type = model_->type;
  pictureId = model_->pictureId;
  channelLayoutId = model_->channelLayoutId;
}
