// What the panel windows need of the window that holds them: its workspace
// and its command states. The main window installs itself, so the
// framework does not depend on it.
#pragma once

class QMdiArea;

class PanelHost {
 public:
  virtual ~PanelHost() = default;
  virtual QMdiArea* Workspace() const = 0;
  virtual void SetCommandEnabled(int id, bool enabled) = 0;
};

// The holder, or nullptr while there is none.
PanelHost* GetPanelHost();
void SetPanelHost(PanelHost* host);
