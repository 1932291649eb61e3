#include "shell/ui_seams.h"

namespace {
ProgressSink gHeadlessProgress;
InputSink gHeadlessInput;
ProgressSink* gProgress = &gHeadlessProgress;
InputSink* gInput = &gHeadlessInput;
}  // namespace

void SetProgressSink(ProgressSink* sink) { gProgress = sink ? sink : &gHeadlessProgress; }
ProgressSink& Progress() { return *gProgress; }
void SetInputSink(InputSink* sink) { gInput = sink ? sink : &gHeadlessInput; }
InputSink& Input() { return *gInput; }

namespace {
ConnectProgressSink gHeadlessConnect;
ConnectProgressSink* gConnect = &gHeadlessConnect;
}  // namespace

void SetConnectProgressSink(ConnectProgressSink* sink) {
  gConnect = sink ? sink : &gHeadlessConnect;
}
ConnectProgressSink& ConnectProgress() { return *gConnect; }

namespace {
InterfaceChooserSink gHeadlessChooser;
InterfaceChooserSink* gChooser = &gHeadlessChooser;
}  // namespace

void SetInterfaceChooserSink(InterfaceChooserSink* sink) {
  gChooser = sink ? sink : &gHeadlessChooser;
}
InterfaceChooserSink& InterfaceChooser() { return *gChooser; }
