#include "drivers/model_table.h"

#include <climits>

namespace {

constexpr PeriodStep kNoStep{INT16_MIN, 0};

// In search order: the SCSI boxes first, then the serial ones.
const BoxModel kBuiltIn[] = {
    {kEgret, "Egret", BoxLink::SerialOrScsi, 136, 1005, 14309, 4, 4,
     {{{-1, 100}, {1, 4}, {3, 10}, {4, 20}}}, 100, 3600000000u,
     {1, 1, 1, 1, 100, 100, 100, 1, 1}, {400, 401, 402, 403, 751, 752, 753, 755, 754},
     true, 50000.0, true, true, false, 0, true, false,
     {":19200,n,8,1", 8192, 1, true, 1500, 500, 500},
     false, true, false},
    {kKite, "Kite", BoxLink::Scsi, 132, 1001, 14306, 4, 4,
     {{{-1, 100}, {1, 10}, {2, 20}, {4, 50}}}, 100, 100000,
     {1, 1, 1, 1, 100, 100, 1, 1, 1}, {400, 401, 402, 403, 404, 405, 406, 407, 0},
     true, 5000.0, false, false, false, 0, false, false,
     {nullptr, 0, 0, false, 0, 0, 0},
     true, true, false},
    {kHeron, "Heron", BoxLink::Serial, 135, 1004, 14307, 3, 2,
     {{{1, 50}, kNoStep, kNoStep, kNoStep}}, 100, 3600000000u,
     {1, 1, 1, 1, 10, 10, 1, 1, 1}, {418, 419, 0, 0, 404, 405, 406, 0, 0},
     false, 0.0, false, false, true, 3072, true, true,
     {":19200,n,8,1", 32000, 3072, true, 1500, 500, 500},
     false, true, true},
    {kWren, "Wren", BoxLink::Serial, 134, 1003, 14308, 3, 0,
     {{{2, 5000}, kNoStep, kNoStep, kNoStep}}, 10000, 100000,
     {1, 1, 1, 1, 10, 10, 1, 1, 1}, {0, 0, 0, 0, 404, 405, 406, 0, 0},
     false, 0.0, false, false, false, 0, false, false,
     {":9600,n,8,2", 4096, 128, false, 1500, 750, 750},
     false, false, true},
};

std::deque<BoxModel>& Table() {
  static std::deque<BoxModel> table(std::begin(kBuiltIn), std::end(kBuiltIn));
  return table;
}

}  // namespace

uint32_t BoxModel::MinSamplePeriod(int16_t streams) const {
  for (const PeriodStep& s : periodSteps)
    if (s.maxStreams != INT16_MIN && streams <= s.maxStreams) return s.periodUs;
  return periodBeyond;
}

const std::deque<BoxModel>& BoxModels() { return Table(); }

const BoxModel* FindBoxModel(int16_t type) {
  for (const BoxModel& m : Table())
    if (m.type == type) return &m;
  return nullptr;
}

void RegisterBoxModel(const BoxModel& model) {
  for (BoxModel& m : Table())
    if (m.type == model.type) {
      m = model;
      return;
    }
  Table().push_back(model);
}

ModelInterface::ModelInterface(int16_t modelType) : model_(FindBoxModel(modelType)) {
  if (!model_) {
    // An unknown type keeps the first row, so no capability call can fault.
    model_ = &Table().front();
    RaiseException(-1);
    return;
  }
  type = model_->type;
  pictureId = model_->pictureId;
  channelLayoutId = model_->channelLayoutId;
}
