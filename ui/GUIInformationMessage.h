// The fading notice at the bottom of the main window: a queue of messages
// shown one at a time, each fading in and sliding from its hidden to its
// shown rectangle in a third of a second, staying for its seconds and
// going back the same way before the next one starts.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "ui/GUIDialogNewDesign.h"

class GUIInformationMessage : public GUIDialogNewDesign {
 public:
  struct Message {
    char text[512];
    std::int32_t seconds;
    std::int32_t actionId;  // 0: no action
  };

  explicit GUIInformationMessage(GUI* gui) : GUIDialogNewDesign(gui) {}
  ~GUIInformationMessage() override = default;

  // Appends a copy (the text cut to 511 bytes on a character boundary).
  void Add(const char* text, int seconds, int actionId);
  // Once a frame: starts the next queued message when none is active and
  // the last one has faded out, moves the visibility and places the dialog
  // between the hidden and shown rectangles.
  void Update(float elapsedSeconds);

  RECT hiddenRect = {0, 0, 0, 0};  // set every frame by the GUI
  RECT shownRect = {0, 0, 0, 0};
  VlxArray<Message> queue;
  int active = 0;
  float remaining = 0.0f;
  float visibility = 0.0f;  // 0 hidden .. 1 shown
  int actionId = 0;
};
