#include "shell/app_state.h"

Boolean gSampling = FALSE;
Boolean gDocDirty = FALSE;
Boolean gDone = FALSE;
int16_t gScreenWidth = 0, gScreenHeight = 0;
char gDocPath[256] = {};

namespace {
std::function<void()> gCycle;
}  // namespace

void SetExperimentCycle(std::function<void()> cycle) { gCycle = std::move(cycle); }

bool RunExperimentCycle() {
  if (!gSampling || !gCycle) return false;
  gCycle();
  return true;
}

void ResetAppState() {
  gSampling = gDocDirty = gDone = FALSE;
  gCycle = nullptr;
}
