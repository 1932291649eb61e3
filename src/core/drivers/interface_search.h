// Finding the connected box at start-up, and choosing a model by hand.
#pragma once

#include <functional>
#include <string>

#include "drivers/signal_interface.h"

// Each box model makes its object through the registry; the search and the
// chooser only know the models that are registered.
using InterfaceFactory = std::function<SignalInterface*()>;
void RegisterInterfaceModel(int16_t type, InterfaceFactory factory);
void ClearInterfaceModels();
// Registers every model this build has a driver for, in place of any
// registered before.
void RegisterBuiltInModels();
SignalInterface* MakeInterface(int16_t type);
bool InterfaceModelBuilt(int16_t type);

// The SCSI adapter's name shown by the interface alert.
extern std::string gAdapterName;

// Searches Egret, Kite (left out while Alt and Ctrl are held), Heron and
// Wren until one answers or the user gives up; may return an unconnected
// object, or nullptr.
SignalInterface* GetInterface();

// The user picks a model; `unchanged` is TRUE when the dialog was left
// with anything but "Aceptar".
SignalInterface* ChooseInterface(SignalInterface* current, Boolean* unchanged);
