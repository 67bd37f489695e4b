// The print panel: printer, orientation and copies, the result list and
// image to print, centring and copies per sheet, and the recommendations
// that say what is wrong with the chosen printer and image.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "convert/ResultFile.h"
#include "framework/VlxPrinter.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "model/HistoryElementNumber.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"
#include "ui/GUIPrintImage.h"
#include "ui/history/HistoryElementCheckBox.h"
#include "ui/history/HistoryElementComboBox.h"
#include "ui/history/HistoryElementEditBox.h"
#include "ui/history/HistoryElementRadioGroup.h"
#include "ui/history/HistoryElementSlider.h"

using namespace gui_controls;

namespace {

// Yields null when there is no application, no printer list or no current printer, so callers need
// only one check.
VlxPrinter::Printer* CurrentPrinter(GUIApplication* app) {
  VlxPrinter* printers = app ? app->GetPrinter() : nullptr;
  return printers ? printers->GetCurrentPrinter() : nullptr;
}

HistoryElementSlider::ValuePair Pair(int x, int y) { return {x, y}; }

}  // namespace

// Each entry of list 406 carries its output type as a pointer-sized integer. The result is -1 when
// there is no list or no selection, and FitPrintImageSlider then finds no results.
int GUI::GetSelectedPrintType() const {
  VlxGUIComboBox* list = Combo(printPanel, 406);
  if (!list || list->GetSelectedIndex() < 0) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(list->GetSelectedData()));
}

// The slider's x value is the index of the image within the selected result list; it is 0 when
// there is no slider.
int GUI::GetSelectedPrintImage() const {
  VlxGUISlider* slider = Slider(printPanel, 411);
  return slider ? slider->valueX : 0;
}

int GUI::IsSelectablePrintChecked() const { return IsChecked(printPanel, 410); }
int GUI::IsPrintCenterXChecked() const { return IsChecked(printPanel, 516); }
int GUI::IsPrintCenterYChecked() const { return IsChecked(printPanel, 518); }

// across is 1 for copies across the sheet (box 414, edit 415) and 0 for copies down it (box 513,
// edit 514).
int GUI::GetPrintCopiesX(int* count, int* fromSettings) { return GetPrintCopies(1, count, fromSettings); }
int GUI::GetPrintCopiesY(int* count, int* fromSettings) { return GetPrintCopies(0, count, fromSettings); }

// Returns 0 without a current printer, leaving count untouched and fromSettings 0; otherwise it
// returns 1 with count set, so count must not be null then. An enabled and checked multiple box
// asks the image how many copies fit, from the printable edge when the matching centre box is set,
// and gives 1 without an image. Otherwise the count comes from the application's settings and
// fromSettings becomes 1.
int GUI::GetPrintCopies(int across, int* count, int* fromSettings) {
  if (fromSettings) *fromSettings = 0;
  VlxPrinter::Printer* printer = CurrentPrinter(m_application);
  if (!printer) return 0;
  const int boxId = across ? 414 : 513;
  VlxGUICheckBox* box = Check(printPanel, boxId);
  if (box && box->GetEnabled() && box->checked) {
    *count = 1;
    if (GUIPrintImage* image = m_application->GetSelectedPrintImage()) {
      const bool centred = across ? IsPrintCenterXChecked() : IsPrintCenterYChecked();
      *count = centred ? image->GetCopiesFitFromMargins(printer, across) : image->GetCopiesFit(printer, across);
    }
  } else {
    *count = across ? m_application->GetPrintCopiesX() : m_application->GetPrintCopiesY();
    if (fromSettings) *fromSettings = 1;
  }
  return 1;
}

void GUI::RefreshPrinterList() {
  VlxGUIComboBox* combo = Combo(printPanel, 400);
  VlxPrinter* printers = m_application ? m_application->GetPrinter() : nullptr;
  if (!combo) return;
  combo->RemoveAllItems();
  VlxPrinter::Printer* current = printers ? printers->GetCurrentPrinter() : nullptr;
  // Header 6 opens the print panel, which needs a current printer.
  if (VlxGUIButton* header = Button(topBar, 6)) header->SetEnabled(current != nullptr);
  // The header state is set before this return, so an absent printer list still disables the
  // header while the combo stays empty.
  if (!printers) return;
  int selected = -1;
  for (std::uint32_t i = 0; i < printers->GetCount(); ++i) {
    VlxPrinter::Printer* p = printers->GetPrinter(i);
    combo->AddItem(p->name, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    // Printers are matched by name, and only the first match is selected.
    if (current && std::strcmp(p->name, current->name) == 0 && selected < 0)
      selected = static_cast<int>(i);
  }
  if (selected >= 0)
    combo->SetSelectedByIndex(selected);
  else {
    // With no match, the selection is cleared directly and the old index is kept in
    // previousSelected.
    combo->previousSelected = combo->selected;
    combo->selected = combo->focused = -1;
  }
  RefreshPrinterOrientation();
  RefreshPrinterCopies();
}

void GUI::RefreshPrinterOrientation() {
  VlxPrinter::Printer* printer = CurrentPrinter(m_application);
  if (!printer) return;
  const int orientation = printer->GetOrientation();
  if (orientation == 0 || orientation == 1) CheckRadio(printPanel, orientation == 0 ? 403 : 404);
}

void GUI::RefreshPrinterCopies() {
  VlxPrinter::Printer* printer = CurrentPrinter(m_application);
  if (!printer) return;
  char text[16];
  // The copies are read as a signed 16-bit value, the same width that case 405 writes with
  // SetNumberCopies.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(printer->GetNumberCopies())));
  SetEditText(printPanel, 405, text);
}

// When flags is given, only its non-null entries are zeroed. For each direction, a checked
// multiple box shows the computed count in a disabled field. An unchecked box reloads the stored
// setting and re-enables the field only if it was disabled, so an enabled field's text is not
// overwritten.
void GUI::RefreshPrintCopiesFields(int* flags[4]) {
  if (flags)
    for (int i = 0; i < 4; ++i)
      if (flags[i]) *flags[i] = 0;
  for (int across = 1; across >= 0; --across) {
    const int boxId = across ? 414 : 513, editId = across ? 415 : 514;
    VlxGUIEditBox* edit = Edit(printPanel, editId);
    if (!edit) continue;
    char text[16];
    if (IsChecked(printPanel, boxId)) {
      int count = 0;
      GetPrintCopies(across, &count, nullptr);
      std::snprintf(text, sizeof text, "%d", count);
      edit->SetText(text);
      edit->SetEnabled(false);
    } else if (!edit->GetEnabled()) {
      std::snprintf(text, sizeof text, "%d", across ? m_application->GetPrintCopiesX() : m_application->GetPrintCopiesY());
      edit->SetText(text);
      edit->SetEnabled(true);
    }
  }
}

// Both controls are hidden and the copies fields refreshed first, so without a printer or image
// the panel shows no stale advice.
void GUI::RefreshPrintRecommendations() {
  VlxGUIStatic* label = Static(printPanel, 521);
  VlxGUIStatic* text = Static(printPanel, 522);
  Show(label, false);
  Show(text, false);
  RefreshPrintCopiesFields(nullptr);
  VlxPrinter::Printer* printer = CurrentPrinter(m_application);
  GUIPrintImage* image = m_application ? m_application->GetSelectedPrintImage() : nullptr;
  if (!printer || !image) return;
  const int type = GetSelectedPrintType();
  std::string result;
  int n = 0;
  // Each call numbers its line from 1 upward, and n also decides at the end whether anything is
  // shown.
  auto line = [&](const char* body) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%d. %s\n", ++n, body);
    result += buffer;
  };
  // Unequal image resolutions replace every other check with one unnumbered line. n is set to 1 so
  // that the text is still shown.
  if (image->GetDpiX() != image->GetDpiY()) {
    result = Text("gui_print_recomendations_cant_print_nonsquare_pixels");
    result += "\n";
    n = 1;
  } else {
    if (!image->FitToPrinter(printer)) line(Text("gui_print_recomendations_small_paper"));
    // A zero physical offset on either axis marks a borderless page. Type 0 gets the need-frame
    // text, and other types get the recommend-frame text.
    if (printer->GetPhysicalOffsetX() == 0 || printer->GetPhysicalOffsetY() == 0)
      line(Text(type == 0 ? "gui_print_recomendations_need_with_frame" : "gui_print_recomendations_recomend_with_frame"));
    int dx = 0, dy = 0;
    printer->GetDpi(&dx, &dy);
    const int ix = image->GetDpiX(), iy = image->GetDpiY();
    // The message names the image's larger resolution and the printer's smaller one. For example,
    // a 300 by 600 printer and a square 720 image give 720 and 300.
    if (dx < ix || dy < iy) {
      char body[512];
      std::snprintf(body, sizeof body, Text("gui_print_recomendations_small_resolution"), ix > iy ? ix : iy,
                    dx < dy ? dx : dy);
      line(body);
    }
    // Only types 0 and 7 check the lens against the page. Lens 2 with orientation 1 asks for
    // portrait, lens 1 with orientation 0 asks for landscape, and other pairs add nothing.
    if (type == 0 || type == 7) {
      const int lens = image->GetLensOrientation(), orientation = printer->GetOrientation();
      if (lens == 2 && orientation == 1)
        line(Text("gui_print_recomendations_need_portrait"));
      else if (lens == 1 && orientation == 0)
        line(Text("gui_print_recomendations_need_landscape"));
    }
    if (image->GetColorMode() == 2) line(Text("gui_print_auto_convert_cmyk_to_rgb"));
  }
  // Caps the text at 1023 characters before it reaches the static.
  if (result.size() > 1023) result.resize(1023);
  if (text) text->SetText(result.c_str());
  if (n > 0) {
    Show(label, true);
    Show(text, true);
  }
}

// Scans from the end and removes only the first matching entry it finds. It records the selection
// before and after as one combo step, then refits the slider to the list now selected.
void GUI::RemovePrintType(std::int32_t type) {
  VlxGUIComboBox* list = Combo(printPanel, 406);
  if (!list) return;
  for (int i = static_cast<int>(list->items.GetCount()) - 1; i >= 0; --i)
    if (reinterpret_cast<std::intptr_t>(list->items[i]->data) == type) {
      const int before = list->selected;
      list->RemoveItem(i);
      if (History* history = GetHistory())
        history->AddElement(std::make_unique<HistoryElementComboBox>(this, before, list->selected, list), 0);
      FitPrintImageSlider();
      return;
    }
}

namespace {

struct PrintTypeRow {
  std::int32_t type;
  const char* text;
};
// The output types that can be printed, with their entry's text; GIF (2)
// and perspectives (6) never enter the list.
constexpr PrintTypeRow kPrintTypes[] = {{0, "gui_print_type_for_lense"},   {1, "gui_print_type_anagliph"},
                                        {3, "gui_print_type_view_direct"}, {4, "gui_print_type_view_cross"},
                                        {5, "gui_print_type_stereoscope"}, {7, "gui_print_type_pitch_test"}};

}  // namespace

// The slider is reset to 0 before the list changes. An existing entry for the type is reused, the
// last one when several match; otherwise a row from kPrintTypes is appended. A type with no row
// returns without selecting or recording anything.
void GUI::AddPrintType(std::int32_t type) {
  VlxGUIComboBox* list = Combo(printPanel, 406);
  VlxGUISlider* slider = Slider(printPanel, 411);
  if (!list || !slider) return;
  const auto sliderBefore = Pair(slider->valueX, slider->valueY);
  slider->SetValueInternal(0, 0, false);
  const int listBefore = list->GetSelectedIndex();
  int entry = -1;
  for (std::uint32_t i = 0; i < list->items.GetCount(); ++i)
    if (reinterpret_cast<std::intptr_t>(list->items[i]->data) == type) entry = static_cast<int>(i);
  if (entry < 0) {
    const PrintTypeRow* row = nullptr;
    for (const PrintTypeRow& r : kPrintTypes)
      if (r.type == type) row = &r;
    if (!row) return;
    list->AddItem(Text(row->text), reinterpret_cast<void*>(static_cast<std::intptr_t>(type)));
    entry = static_cast<int>(list->items.GetCount()) - 1;
  }
  list->SetSelectedByIndex(entry);
  // The entry and the first image come back with the step that made the
  // result (a generation or a pitch-test sheet).
  if (History* history = GetHistory()) {
    // The slider element is prepended after the list element, so it sits ahead of it in the group,
    // the same order case 406 builds.
    history->PrependToLastGroup(std::make_unique<HistoryElementComboBox>(this, listBefore, list->GetSelectedIndex(), list));
    history->PrependToLastGroup(
        std::make_unique<HistoryElementSlider>(this, slider, sliderBefore, Pair(slider->valueX, slider->valueY)));
  }
  FitPrintImageSlider();
}

// The range runs from 0 to the result count minus one, for example 0 to 2 for three images. With
// no model, no selection or no results it collapses to 0 to 0.
void GUI::FitPrintImageSlider() {
  VlxGUISlider* slider = Slider(printPanel, 411);
  if (!slider) return;
  ConvertInfo* model = m_application->GetConvertInfo();
  const int type = GetSelectedPrintType();
  const ResultFile* results = model && type >= 0 ? model->GetResultFile(static_cast<std::uint32_t>(type)) : nullptr;
  const int images = results ? static_cast<int>(results->GetCount()) : 0;
  slider->SetRange(0, images > 0 ? images - 1 : 0);
}

void GUI::ClearPrintTypes() {
  if (VlxGUIComboBox* list = Combo(printPanel, 406)) list->RemoveAllItems();
}

// Captures the shared page offset before FitToPrinter moves it, then appends the before and after
// values to step. Without an image or printer nothing is fitted. Without an offset or step the
// image is still fitted, but nothing is recorded.
void GUI::AppendPageOffsetElement(HistoryGroup* step) {
  GUIPrintImage* image = m_application->GetSelectedPrintImage();
  VlxPrinter::Printer* printer = CurrentPrinter(m_application);
  if (!image || !printer) return;
  VlxVector3* offset = image->GetPageOffset();
  const VlxVector3 before = offset ? *offset : VlxVector3(0, 0, 0);
  image->FitToPrinter(printer);
  if (offset && step)
    step->Append(std::make_unique<HistoryElementNumber<VlxVector3>>(offset, before, *offset, nullptr, 0));
}

void GUI::OnPrintPanelEvent(int id) {
  // Ids outside 400 to 519 are ignored, as is every event while printPanel is null.
  if (id < 400 || id > 519 || !printPanel) return;
  History* history = GetHistory();
  VlxPrinter* printers = m_application->GetPrinter();
  switch (id) {
    case 400: {
      VlxGUIComboBox* combo = Combo(printPanel, 400);
      if (!combo || !printers) break;
      // The entry's data is the printer's index stored by RefreshPrinterList.
      printers->SelectPrinter(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(combo->GetSelectedData())));
      RefreshPrinterOrientation();
      RefreshPrinterCopies();
      // The selection change and the page-offset change that the new printer causes form one undo
      // group.
      if (m_recording && history) {
        auto step = std::make_unique<HistoryGroup>();
        step->Append(std::make_unique<HistoryElementComboBox>(this, combo->previousSelected, combo->selected, combo));
        AppendPageOffsetElement(step.get());
        history->AddGroup(std::move(step), 0);
      }
      break;
    }
    case 401:
      // The panel refreshes only when ShowPrintDialog returns nonzero. This group holds just the
      // page offset and is recorded without checking m_recording.
      if (printers && m_application->ShowPrintDialog()) {
        RefreshPrinterList();
        RefreshPrinterOrientation();
        RefreshPrinterCopies();
        if (history && m_application->GetSelectedPrintImage()) {
          auto step = std::make_unique<HistoryGroup>();
          AppendPageOffsetElement(step.get());
          history->AddGroup(std::move(step), 0);
        }
      }
      break;
    case 403:
    case 404: {
      VlxPrinter::Printer* printer = CurrentPrinter(m_application);
      if (!printer) break;
      if (!m_recording || !history) {
        printer->SetOrientation(id == 403 ? 0 : 1);
        break;
      }
      auto step = std::make_unique<HistoryGroup>();
      // The old orientation is captured for the radio group before SetOrientation. The page offset
      // is appended afterwards, so the image is fitted to the turned page.
      step->Append(std::make_unique<HistoryElementRadioGroup>(this, printPanel, 7,
                                                              MapPrinterOrientation(printer->GetOrientation()), id));
      printer->SetOrientation(id == 403 ? 0 : 1);
      AppendPageOffsetElement(step.get());
      history->AddGroup(std::move(step), 0);
      break;
    }
    case 405: {
      VlxGUIEditBox* box = Edit(printPanel, 405);
      if (!box) break;
      // The edit is recorded before the empty check, so clearing the field still makes an undo
      // step.
      RecordEdit(box);
      // An empty field leaves the printer's copies as they are.
      if (box->GetText()[0] == 0) break;
      // The number read is cut to 16 bits, matching what RefreshPrinterCopies reads back.
      if (VlxPrinter::Printer* printer = CurrentPrinter(m_application))
        printer->SetNumberCopies(static_cast<std::int16_t>(ReadInteger(box->GetText())));
      break;
    }
    case 406: {
      VlxGUIComboBox* list = Combo(printPanel, 406);
      VlxGUISlider* slider = Slider(printPanel, 411);
      if (list && m_recording && history) {
        auto step = std::make_unique<HistoryGroup>();
        step->Append(std::make_unique<HistoryElementComboBox>(this, list->previousSelected, list->selected, list));
        AppendPageOffsetElement(step.get());
        if (slider) {
          const auto before = Pair(slider->valueX, slider->valueY);
          slider->SetValueInternal(0, 0, false);
          // First in the step, so that undo gives the slider its position
          // back only after the list's entry gave it its range back.
          step->Prepend(
              std::make_unique<HistoryElementSlider>(this, slider, before, Pair(slider->valueX, slider->valueY)));
        }
        history->AddGroup(std::move(step), 0);
      }
      // The slider offers the images of the chosen list, also when undo
      // chose it.
      FitPrintImageSlider();
      break;
    }
    case 410: {
      VlxGUICheckBox* box = Check(printPanel, 410);
      if (!box) break;
      // The box has already toggled, so lastSelectablePrintState supplies the earlier value for
      // the undo step and is then updated.
      if (m_recording && history)
        history->AddElement(
            std::make_unique<HistoryElementCheckBox>(this, lastSelectablePrintState, box->checked ? 1 : 0, box), 0);
      lastSelectablePrintState = box->checked ? 1 : 0;
      break;
    }
    case 411: {
      VlxGUISlider* slider = Slider(printPanel, 411);
      // A step is added only when the slider moved from its previous position.
      if (slider && m_recording && history &&
          (slider->valueX != slider->previousValueX || slider->valueY != slider->previousValueY))
        history->AddElement(std::make_unique<HistoryElementSlider>(this, slider,
                                                                   Pair(slider->previousValueX, slider->previousValueY),
                                                                   Pair(slider->valueX, slider->valueY)),
                            0);
      break;
    }
    case 414:
    case 513:
    case 516:
    case 518: {
      VlxGUICheckBox* box = Check(printPanel, id);
      // The click has already toggled the box, so its earlier state is taken as the opposite of
      // the current one.
      if (box && m_recording && history)
        history->AddElement(std::make_unique<HistoryElementCheckBox>(this, box->checked ? 0 : 1, box->checked ? 1 : 0, box),
                            0);
      break;
    }
    case 415:
    case 514: {
      VlxGUIEditBox* box = Edit(printPanel, id);
      if (!box) break;
      // The typed count goes to the application's settings, which GetPrintCopies uses while the
      // multiple box is off.
      const int copies = static_cast<int>(ReadInteger(box->GetText()));
      if (id == 415)
        m_application->SetPrintCopiesX(copies);
      else
        m_application->SetPrintCopiesY(copies);
      RecordEdit(box);
      break;
    }
    case 519:
      m_application->PrintSelectedResults();
      break;
    default:
      break;
  }
}
