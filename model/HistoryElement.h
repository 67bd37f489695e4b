// One undoable change. Elements live in a step (HistoryGroup) of the
// History, which owns them; an element knows how to go back to the state
// before its change and forward to the state after it.
#pragma once

#include <cstdint>

class HistoryElement {
 public:
  HistoryElement() = default;
  HistoryElement(const HistoryElement&) = delete;
  HistoryElement& operator=(const HistoryElement&) = delete;
  virtual ~HistoryElement() = default;

  // Restores the state before the change.
  virtual void Undo() = 0;
  // Makes the change again; also applies a freshly recorded step.
  virtual void Redo() = 0;
  // Nonzero when the change alters the project (and so makes it modified);
  // 0 for pure view changes such as a selection or the open panel.
  virtual std::int32_t ChangesProject() = 0;
};

// Told after a value element stored a value back. The GUI implements it and
// reacts by `kind` (a code chosen by the recorder; 0 means no reaction).
class HistoryElementTemplateCB {
 public:
  // The codes the GUI reacts to; 0 and any other code cause no reaction.
  static constexpr std::int32_t kNoReaction = 0;
  static constexpr std::int32_t kHeightMapHeight = 1;  // show the selected layer's height again
  static constexpr std::int32_t kLayerDepth = 2;       // distribute depths, refresh the depth boxes
  static constexpr std::int32_t kDepthReference = 3;   // distribute depths, rebuild the layer panel
  static constexpr std::int32_t kPageOffset = 4;       // fit every result image to the printer again
  static constexpr std::int32_t kAnagliphType = 5;     // the anaglyph colour mode changed

  virtual ~HistoryElementTemplateCB() = default;
  // isRedo is 0 after Undo and 1 after Redo.
  virtual void OnValueRestored(std::int32_t kind, std::int32_t isRedo, HistoryElement* element) {
    (void)kind;
    (void)isRedo;
    (void)element;
  }
};
