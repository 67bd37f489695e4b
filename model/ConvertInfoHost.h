// What the model asks of the parts above it. The application, the GUI and
// the work area live in libraries above the model's; they implement these
// interfaces, and the model reaches them only through them.
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"
#include "model/HistoryElement.h"

// The GUI's side. It is also the value-restored callback that the model's
// recorded values name.
class ConvertInfoGUI : public HistoryElementTemplateCB {
 public:
  // 1 while user edits are recorded in the undo history; 0 while an undo
  // step replays an edit.
  virtual int IsRecording() = 0;
  // Shows a user-level message (the title may go unshown).
  virtual void ShowMessage(const char* title, const char* text) = 0;
  // Removes an output type (0..7) from the print panel's list.
  virtual void RemovePrintType(std::int32_t type) = 0;
  // Told before a surface is taken out of its layer: a height-map layer
  // becomes a normal one, with an undo element of its own.
  virtual void OnHeightMapSurfaceRemoved(ConvertInfo::Surface* surface) = 0;
};

// The work area's side.
class ConvertInfoWorkPlace {
 public:
  virtual ~ConvertInfoWorkPlace() = default;
  // The surface being edited on its canvas, or null.
  virtual ConvertInfo::Surface* GetSelectedSurface() = 0;
};

// The application's side: the owner of the model.
class ConvertInfoApplication {
 public:
  virtual ~ConvertInfoApplication() = default;
  // The program's undo history, or null before it exists.
  virtual History* GetHistory() = 0;
  // The GUI, or null before it exists (nothing is recorded then).
  virtual ConvertInfoGUI* GetGUI() = 0;
  // The work area, or null before it exists.
  virtual ConvertInfoWorkPlace* GetWorkPlace() = 0;
};
