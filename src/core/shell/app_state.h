// Process-wide state of the running program.
#pragma once

#include <cstdint>
#include <functional>

#include "shell/boolean.h"

extern Boolean gSampling;   // an experiment is sampling: the idle cycle runs
extern Boolean gDocDirty;   // the document has unsaved changes
extern Boolean gDone;       // closing the main window was confirmed
extern int16_t gScreenWidth, gScreenHeight;
extern char gDocPath[256];  // the program's directory, without a trailing slash

// The acquisition cycle the main loop runs between messages while sampling.
void SetExperimentCycle(std::function<void()> cycle);
// One cycle, when sampling; returns whether it ran.
bool RunExperimentCycle();

void ResetAppState();
