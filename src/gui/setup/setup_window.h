// The setup window: the picture of the connected box with its channels,
// the sensors plugged on them, the plugs and display icons to drag onto
// them, the run controls and the data list of recorded runs.
#pragma once

#include <QPoint>

#include <memory>

#include "document/document.h"
#include "gui/framework/panel_window.h"

class MainWindow;

class SetupWindow : public PanelWindow {
 public:
  SetupWindow();

  enum TargetKind { kNoTarget = 0, kDigitalChannelTarget = 1, kAnalogChannelTarget = 2, kOutputTarget = 3,
                    kKeyboardTarget = 4, kDigitalSensorTarget = 5, kAnalogSensorTarget = 6 };
  enum Allow { kAllowDigital = 1, kAllowAnalog = 2, kAllowOutput = 4, kAllowKeyboard = 8,
               kAllowAll = 15 };
  struct Target {
    int kind = kNoTarget;
    int record = -1;
    Rect rect{};
  };

  void Default();
  void Reset() override;
  void SetInterfaceUse(Boolean connected, Boolean allowConnect);
  void SetExperimentMode(int16_t mode);
  void UpdateStatus(int16_t kind, int16_t percent);
  void RefreshDataList();
  // The sampling options, view-only while runs exist; the picture follows.
  void SamplingOptions();

  void UpdateControl(const PanelMessage& msg, Dc& dc) override;
  void Click(const PanelMessage& msg) override;
  void Type(const PanelMessage& msg) override;
  void Activate() override;

  // The target under `p` (panel 852 coordinates) among the `allowed` ones.
  bool PointInTargetIcon(Point p, int allowed, Target& hit) const;
  // Drags item `item` of panel 852 until a mouse button is released;
  // true with the target it was released over.
  bool DragAndDrop(int item, int allowed, Target& hit);
  // What a drop of `item` on `hit` does (a plug: the sensor chooser; a
  // display icon: a new display).
  void Drop(int item, const Target& hit);

  Rect ChannelRect(int record) const { return chanRect_[record]; }
  Rect DigitalArea() const { return digitalArea_; }
  Rect AnalogArea() const { return analogArea_; }
  int BufferPercent() const { return bufferPercent_; }
  DocWindow& Doc() { return *doc_; }
  DocWindow* DocPart() override { return doc_.get(); }

 private:
  int SensorUnder(Point p, bool digital) const;
  bool Hidden(int item) const;
  void DrawSensors(Dc& dc, bool digital, const Rect& area);
  void ClearSensorSelection();
  void SensorsChanged();
  void DeleteSelection();
  void PlaceAreas();

  Rect chanRect_[9]{};
  Rect digitalArea_{}, analogArea_{};
  int bufferPercent_ = 0;
  bool connected_ = false;     // the box answers: its power light is lit
  QPoint powerLight_{-1, -1};  // where the picture has its power light
  bool recordLight_ = false, monitorLight_ = false;
  int16_t mode_ = 0;
  std::unique_ptr<DocWindow> doc_;
};

extern SetupWindow* gSetup;

// Makes the setup window and ties it to the run, the document and the menus.
void InstallSetupWindow(MainWindow& window);
