// What the work area asks of the GUI: the layer selection it records, the
// depth boxes, the print panel's copies and centring, the pitch-test panel
// and the processing dialog. The GUI implements it; tests use doubles.
// Main thread only.
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"

class GUIDepthEditBox;
class HistoryElementTemplateCB;
class HistoryGroup;

class WorkPlaceGUI {
 public:
  virtual ~WorkPlaceGUI() = default;

  // Selects or deselects the layer in the work area and the layer panel;
  // exclusive 1 also deselects the layer's surfaces. The elements that undo
  // it go into step (may be null: nothing recorded). Nonzero when the
  // selection changed.
  virtual int SelectLayer(HistoryGroup* step, ConvertInfo::Layer* layer, int selected, int exclusive) = 0;
  // Enables and fills the depth boxes; changed is the box whose text the
  // user edited (kept as typed), or null.
  virtual void RefreshDepthBoxes(GUIDepthEditBox* changed) = 0;
  // The copies across (down) the print panel asks for: 1 with *count set,
  // or 0 without a current printer. *fromSettings (may be null) is 1 when
  // the count is the stored number rather than what fits the page.
  virtual int GetPrintCopiesX(std::int32_t* count, std::int32_t* fromSettings) = 0;
  virtual int GetPrintCopiesY(std::int32_t* count, std::int32_t* fromSettings) = 0;
  // The print panel's centring boxes.
  virtual int IsPrintCenterXChecked() const = 0;
  virtual int IsPrintCenterYChecked() const = 0;
  // The pitch-test panel's pattern: 0 normal, 1 exact, 2 custom.
  virtual int GetPitchTestType() const = 0;
  // The processing dialog with the generation text, while a sheet is
  // written.
  virtual void ShowGenerateProcessingDialog() = 0;
  virtual void HideGenerateProcessingDialog() = 0;
  // The message box of user-level failures (the title may go unshown).
  virtual void ShowMessage(const char* title, const char* text) = 0;
  // The GUI as the callback of recorded values (page offset, depth).
  virtual HistoryElementTemplateCB* GetHistoryCallback() = 0;
};
