// The parameters panel and the pitch-test panel: their control events
// (stages 7 to 9 of the dispatcher) and the queries other parts ask them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "convert/PitchTestRender.h"
#include "framework/VlxPrinter.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "model/ValueRanges.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"
#include "ui/history/HistoryElementCheckBox.h"
#include "ui/history/HistoryElementComboBox.h"
#include "ui/history/HistoryElementEditBox.h"
#include "ui/history/HistoryElementMainOpenedDialog.h"
#include "ui/history/HistoryElementRadioGroup.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"

using namespace gui_controls;

// Returns 1 when the model accepts the parsed value, and 0 when there is no model or SetLenseSize
// returns a negative result.
int GUI::ApplyTypedLenseSize(const char* text) {
  ConvertInfo* model = m_application->GetConvertInfo();
  if (!model) return 0;
  // The model refuses what would make pixels per lens meaningless (0, a
  // negative, or millions of strips); the value kept stays.
  return model->SetLenseSize(ReadDecimal(text)) < 0 ? 0 : 1;
}

void GUI::OnParametersPanelEvent(std::uint32_t event, int id, VlxGUIControl* control) {
  ConvertInfo* model = m_application->GetConvertInfo();
  History* history = GetHistory();
  // Without a model or a parameters panel, no event is handled.
  if (!model || !parametersPanel) return;
  switch (id) {
    case 32:
    case 33: {
      VlxGUIComboBox* width = Combo(parametersPanel, 32);
      VlxGUIComboBox* height = Combo(parametersPanel, 33);
      if (!width || !height) break;
      const int chosen = width->previousSelected;  // before 32's own re-selection below
      // Combo 33 shows the opposite of combo 32, so a new choice in 33
      // flips the orientation that 32 still shows.
      const std::intptr_t data = reinterpret_cast<std::intptr_t>(width->GetSelectedData());
      // The new orientation is read from combo 32's data in both cases. For example, id 33 with
      // combo 32 still holding data 100 gives horizontal 1.
      const int horizontal = id == 32 ? data == 150 : data == 100;
      model->SetHorizontalPhoto(horizontal);
      // Both indexes are read back from the model rather than from horizontal, so the two combos
      // always show opposite items and match what the model holds.
      width->SetSelectedByIndex(model->HorizontalPhoto == 1 ? 1 : 0);
      height->SetSelectedByIndex(model->HorizontalPhoto == 1 ? 0 : 1);
      if (m_recording) {
        if (history)
          history->AddElement(std::make_unique<HistoryElementComboBox>(
                                  this, id == 32 ? chosen : width->previousSelected, width->GetSelectedIndex(), width),
                              0);
        // The size fields are refreshed only while recording.
        OnPhotoSizeChanged();
      }
      break;
    }
    case 35:
    case 36: {
      if (m_recording && history) {
        // Every change that the orientation drags along goes into one group, so a single undo
        // reverses all of them.
        auto step = std::make_unique<HistoryGroup>();
        step->Append(std::make_unique<HistoryElementRadioGroup>(this, parametersPanel, 1,
                                                                MapLenseOrientation(model->LenseOrientation), id));
        VlxPrinter* printers = m_application->GetPrinter();
        if (VlxPrinter::Printer* printer = printers ? printers->GetCurrentPrinter() : nullptr) {
          step->Append(std::make_unique<HistoryElementRadioGroup>(
              this, printPanel, 7, MapPrinterOrientation(printer->GetOrientation()), id == 35 ? 403 : 404));
          // The printer orientation follows the lens orientation: 35 gives 0 and 36 gives 1, which
          // MapPrinterOrientation maps back to radios 403 and 404.
          printer->SetOrientation(id == 35 ? 0 : 1);
          CheckRadio(printPanel, id == 35 ? 403 : 404);
        }
        WorkPlace* work = m_application->GetGUIWorkPlace();
        if (id == 36 && work) {
          const int mode = work->GetPreviewMode();
          // Preview modes 2 to 4 are switched to radio 97 (mode 0). Recording is off around the
          // press, so the radio's own handler adds no second step, and this group already holds
          // it.
          if (mode >= 2 && mode <= 4) {
            step->Append(std::make_unique<HistoryElementRadioGroup>(this, imagesPanel, 3, MapPreviewMode(mode), 97));
            m_recording = 0;
            Press(Radio(imagesPanel, 97));
            m_recording = 1;
          }
        }
        const int type = GetGenerationType();
        // Generation types 1, 3, 4 and 5 fall back to radio 272, type 0 in MapOutputType, again
        // with recording off around the press.
        if (id == 36 && (type == 1 || type == 3 || type == 4 || type == 5)) {
          step->Append(
              std::make_unique<HistoryElementRadioGroup>(this, generationPanel, 4, MapOutputType(type), 272));
          m_recording = 0;
          Press(Radio(generationPanel, 272));
          m_recording = 1;
        }
        history->AddGroup(std::move(step), 0);
      }
      // The model is updated even while not recording, but the printer, preview and output type
      // change only inside the recorded branch above.
      model->LenseOrientation = id == 35 ? ConvertInfo::kLenseStereo : ConvertInfo::kLenseVario;
      if (id == 36) CheckSurfacesTypes();
      break;
    }
    case 39: {
      VlxGUIEditBox* box = Edit(parametersPanel, 39);
      if (!box) break;
      if (ApplyTypedLenseSize(box->GetText())) {
        // Only an accepted value is recorded as an undo step.
        RecordEdit(box);
        break;
      }
      // A refused keystroke records nothing: undo goes back to the value
      // the field last accepted.
      RefuseKeystroke(box, Text("message_error_lense_size_out_of_range"));
      if (event == VLX_GUI_EVENT_EDITBOX_STRING) {
        // Enter on a refused value: the field shows what is kept.
        TakeAcceptedText(box);
        RefreshLensPerInchField();
      }
      break;
    }
    case 40:
      if (m_recording && history)
        history->AddElement(
            std::make_unique<HistoryElementMainOpenedDialog>(this, m_pitchTestPanels, parametersPanel, 40, 40), 0);
      if (m_pitchTestPanels) m_pitchTestPanels->Toggle(pitchTestPanel, 0);
      break;
    case 41:
    case 42: {
      VlxGUICheckBox* box = Check(parametersPanel, id);
      if (!box) break;
      // lock refers to the model field the box controls, so the single write below updates either
      // LockWidth or LockHeight. The element takes the old value before that write.
      std::uint32_t& lock = id == 41 ? model->LockWidth : model->LockHeight;
      if (m_recording && history)
        history->AddElement(std::make_unique<HistoryElementCheckBox>(this, static_cast<std::int32_t>(lock),
                                                                     box->checked ? 1 : 0, box),
                            0);
      lock = box->checked ? 1 : 0;
      break;
    }
    case 43:
    case 44:
      if (m_recording && history)
        history->AddElement(std::make_unique<HistoryElementRadioGroup>(
                                this, parametersPanel, 6, MapLenseSetupType(m_application->GetLenseSetupType()), id),
                            0);
      // Radio 43 sets type 1 and 44 sets 0. MapLenseSetupType maps 0 to 44 and 1 to 43, so undo
      // finds the radio that matches the old type.
      m_application->SetLenseSetupType(id == 43 ? 1 : 0);
      RefreshLensSetupFields();
      RefreshLensPerInchField();
      break;
    case 45:
      OnLensTypeChosen();
      break;
    case 46:
    case 47: {
      VlxGUIEditBox* box = Edit(parametersPanel, id);
      if (!box) break;
      double value = 0;
      const bool accepted = id == 46 ? ReadTypedNumber(box, event, value_ranges::kViewDistance, &value)
                                     : ReadTypedNumber(box, event, value_ranges::kViewAngle, &value);
      // A value that ReadTypedNumber refuses leaves the model unchanged and records nothing.
      if (!accepted) break;
      (id == 46 ? model->ViewDistance : model->ViewAngle) = static_cast<float>(value);
      RecordEdit(box);
      RefreshLensPerInchField();
      break;
    }
    case 50:
    case 51:
      if (m_recording && history) {
        auto step = std::make_unique<HistoryGroup>();
        step->Append(std::make_unique<HistoryElementRadioGroup>(this, parametersPanel, 10,
                                                                MapIcmMode(m_application->GetIcmMode()), id));
        history->AddGroup(std::move(step), 0);
      }
      // Radio 50 sets mode 0 and 51 sets mode 1, matching MapIcmMode's order.
      m_application->SetIcmMode(id == 50 ? 0 : 1);
      break;
    default:
      break;
  }
  (void)control;
}

void GUI::OnPitchTestPanelEvent(int id) {
  // Ids outside 288 to 297 are ignored, as is everything before the pitch-test panel exists.
  if (id < 288 || id > 297 || !pitchTestPanel) return;
  ConvertInfo* model = m_application->GetConvertInfo();
  PitchTestRender* render = m_application->GetPitchTestRender();
  History* history = GetHistory();
  switch (id) {
    case 288:
    case 289:
    case 290: {
      VlxGUIEditBox* box = Edit(pitchTestPanel, id);
      if (!box) break;
      double step = 0;
      // Only the pitch step is checked against a range, through kPitchStep. The strip width and
      // interval are read as integers.
      if (id == 288 && !ReadTypedNumber(box, 0, value_ranges::kPitchStep, &step)) break;
      if (render) {
        if (id == 288) render->pitchStep = static_cast<float>(step);
        if (id == 289) render->stripWidth = static_cast<std::int32_t>(ReadInteger(box->GetText()));
        if (id == 290) render->stripInterval = static_cast<std::int32_t>(ReadInteger(box->GetText()));
      }
      RecordEdit(box);
      break;
    }
    case 291: {
      // Type 2, taken from the combo's item data, enables controls 292 and 293 and fills the
      // render's colour list.
      const int custom = GetPitchTestType() == 2;
      Enable(pitchTestPanel, 292, custom);
      Enable(pitchTestPanel, 293, custom);
      if (custom && render) render->FillColorList();
      break;
    }
    case 293:
      PrepareCustomColours();
      if (colourEditor) colourEditor->visible = true;
      break;
    case 294: {
      VlxGUICheckBox* box = Check(pitchTestPanel, 294);
      if (!box || !model) break;
      // The box is recorded before SaveFlags[0] is written, so the element takes the old flag from
      // the model.
      RecordSaveBox(box, 0);
      model->SaveFlags[0] = box->checked ? 1 : 0;
      // The path edit is enabled only while the save box is checked.
      Enable(pitchTestPanel, 295, box->checked);
      break;
    }
    case 295: {
      VlxGUIEditBox* box = Edit(pitchTestPanel, 295);
      if (!box || !model) break;
      // The pitch test uses output-name entry 0, the same entry the path table in GUIPanelMaps.h
      // gives to edit 295.
      StoreTypedOutputName(box, model->OutputFileNames[0]);
      RecordEdit(box);
      break;
    }
    case 296: {
      static const VlxFileToOpenFormatDesc rows[] = {{"Tagged image file", "*.tif"}};
      // A chosen file is written to edit 295 and checks box 294.
      Browse(ConvertInfo::kPitchTest, rows, 1, pitchTestPanel, 295, 294);
      break;
    }
    case 297:
      m_application->GeneratePitchTest();
      break;
    default:
      break;
  }
  (void)history;
}

void GUI::RecordSaveBox(VlxGUICheckBox* box, int flagIndex) {
  History* history = GetHistory();
  ConvertInfo* model = m_application->GetConvertInfo();
  if (!m_recording || !history || !model) return;
  auto element = std::make_unique<HistoryElementCheckBox>(
      this, static_cast<std::int32_t>(model->SaveFlags[flagIndex]), box->checked ? 1 : 0, box);
  // A browse that chose a file checks the box: one step with the name.
  if (m_chainedEvent)
    history->PrependToLastGroup(std::move(element));
  else
    history->AddElement(std::move(element), 0);
}

void GUI::RefreshColourModeRadios() {
  if (!parametersPanel) return;
  Enable(parametersPanel, 50, true);
  Enable(parametersPanel, 51, true);
  const int mode = m_application ? m_application->GetIcmMode() : 0;
  // Only modes 0 and 1 have a radio; any other mode leaves the check state as it was.
  if (mode == 0 || mode == 1) CheckRadio(parametersPanel, mode == 0 ? 50 : 51);
}

// The check state of box 40 stands for whether the pitch-test panel is open.
int GUI::IsPitchTestWindowOpen() { return IsChecked(parametersPanel, 40) ? 1 : 0; }

int GUI::GetPitchTestType() const {
  VlxGUIComboBox* combo = Combo(pitchTestPanel, 291);
  // The selected item's data pointer carries the type as an integer. With no combo, the type is 0.
  return combo ? static_cast<int>(reinterpret_cast<std::intptr_t>(combo->GetSelectedData())) : 0;
}

int GUI::GetPitchDecimals() {
  // Counts the characters after the first '.'. A null text or a text without a point counts 0.
  auto decimals = [](const char* text) {
    const char* point = text ? std::strchr(text, '.') : nullptr;
    return point ? static_cast<int>(std::strlen(point + 1)) : 0;
  };
  const int a = decimals(EditText(pitchTestPanel, 288));
  const int b = decimals(EditText(parametersPanel, 39));
  // The larger count wins: "0.125" and "40.5" give 3 and 1, so the result is 3.
  return a > b ? a : b;
}
