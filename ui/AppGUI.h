// What the application object asks of the GUI. The GUI implements it; the
// application holds the GUI through it, so the program shell is written
// and tested before the whole user interface stands.
#pragma once

#include <cstdint>

#include "convert/NovarConvertHost.h"
#include "model/ConvertInfoHost.h"
#include "platform/win32/BaseTypes.h"

class VlxGUIControl;

// The model's view of the GUI (recording flag, messages, print-type list)
// and the engine's (output type, messages, pitch decimals) are its bases,
// so that the application hands both the same object.
class AppGUI : public ConvertInfoGUI, public NovarConvertGUI {
 public:
  // One message box for the model and the engine alike.
  void ShowMessage(const char* title, const char* text) override = 0;

  // Builds every dialog; a negative result ends the start-up.
  virtual HRESULT Init() = 0;
  // The one control-event entry: also fired directly by shortcuts with
  // event 0, the command's control id and no control.
  virtual void OnControlEvent(UINT event, int controlId, VlxGUIControl* control) = 0;
  // Nonzero when a dialog used the message.
  virtual int MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Nonzero when the message was one of the GUI's own shortcuts.
  virtual int HandleShortcut(UINT message, WPARAM wParam, LPARAM lParam, int ctrl, int alt, int shift) = 0;
  virtual int IsModalDialogOpen() = 0;
  virtual int IsMouseOverTopBar() = 0;
  virtual int IsProcessingDialogShown() = 0;
  // The processing dialog in its save (loading 0) or load (1) form, shown
  // while a project is saved or opened or images are loaded; hidden again.
  virtual void ShowProcessingDialog(int loading) = 0;
  virtual void HideProcessingDialog() = 0;
  virtual int IsPitchTestWindowOpen() = 0;
  virtual void SelectPreviewOff() = 0;
  virtual void OnImagesReloaded() = 0;
  // Draws every dialog (once per frame, on head 0).
  virtual HRESULT OnFrameRender() = 0;
  // A fading notice for `seconds`.
  // actionControl: the control whose event the notice's button fires (0:
  // no button).
  virtual void ShowInformation(const char* text, float seconds, int actionControl) = 0;
  // The updates dialog: its version list, and its texts (countdownOnly 1:
  // the countdown text alone).
  virtual void RefreshUpdateVersionsList() = 0;
  virtual void RefreshUpdatesDialog(int countdownOnly) = 0;
  virtual void OnGenerationStarted() = 0;
  virtual void OnGenerationFinished() = 0;
  virtual void SetGenerationProgress(float fraction) = 0;
  virtual void SetProcessingProgress(float fraction) = 0;
  // Fits the bars and centres the dialogs to the back buffer.
  virtual void ArrangeDialogs() = 0;
  virtual void ResetLayersPanel() = 0;
  // The panels show the empty project of the new command.
  virtual void RebuildAfterNewProject() = 0;
  // Adds an output type (0..7) to the print panel's list.
  virtual void AddPrintType(std::int32_t type) = 0;
  virtual void RebuildAfterProjectLoad() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;

  // The panels' fields written again from the project, after the model
  // changed it without a control event (the first picture that sets the
  // canvas): every field, or the output sizes alone. A GUI without such
  // fields does nothing.
  virtual void RefreshData() {}
  virtual void RefreshOutputSizeFields() {}

  // The print panel as the print command reads it. The defaults stand for
  // a panel that shows nothing: no type selected, one copy, nothing
  // checked.
  // The output type (0..7) whose results are shown, -1 for none.
  virtual int GetSelectedPrintType() const { return -1; }
  // The image at the panel's image slider.
  virtual int GetSelectedPrintImage() const { return 0; }
  // Copies across (down) per sheet: 1 with *count set, or 0 without a
  // current printer (*count untouched). *fromSettings (may be null) := 1
  // when the count is the stored number rather than what fits the page.
  virtual int GetPrintCopiesX(std::int32_t* count, std::int32_t* fromSettings) {
    return NoPrintCopies(count, fromSettings);
  }
  virtual int GetPrintCopiesY(std::int32_t* count, std::int32_t* fromSettings) {
    return NoPrintCopies(count, fromSettings);
  }
  virtual int IsPrintCenterXChecked() const { return 0; }
  virtual int IsPrintCenterYChecked() const { return 0; }
  // "gui_print_selectable_print": print the selected image only.
  virtual int IsSelectablePrintChecked() const { return 0; }

 private:
  static int NoPrintCopies(std::int32_t*, std::int32_t* fromSettings) {
    if (fromSettings) *fromSettings = 0;
    return 0;
  }
};
