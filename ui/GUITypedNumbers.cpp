// Numbers typed into the panels' edit boxes: each field takes only a finite
// value within its range; a refused keystroke stores and records nothing,
// so that undo goes back to the last value the field accepted.
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/History.h"
#include "render/VlxGUICodes.h"
#include "render/VlxGUIEditBox.h"
#include "ui/GUI.h"
#include "ui/GUIControlAccess.h"
#include "ui/history/HistoryElementEditBox.h"

using namespace gui_controls;

std::string GUI::TakeAcceptedText(VlxGUIEditBox* box) {
  std::string from = box->previousText;
  ForgetRefusedEdit(box, &from);
  return from;
}

void GUI::ForgetRefusedEdit(VlxGUIEditBox* box, std::string* acceptedText) {
  auto it = m_acceptedTexts.find(box);
  if (it != m_acceptedTexts.end()) {
    if (acceptedText) *acceptedText = std::move(it->second);
    m_acceptedTexts.erase(it);
  }
  if (m_refusedBox == box) m_refusedBox = nullptr;
}

int GUI::RecordEdit(VlxGUIEditBox* box) {
  if (!box) return 0;
  const std::string from = TakeAcceptedText(box);
  History* history = GetHistory();
  // Coming back to the accepted text after refused keys changes nothing.
  if (!m_recording || !history || from == box->GetText()) return 0;
  history->AddElement(std::make_unique<HistoryElementEditBox>(this, from.c_str(), box->GetText(), box), 0);
  return 1;
}

void GUI::RefuseKeystroke(VlxGUIEditBox* box, const char* notice) {
  // The first refused key of the box's edit replaced its accepted text.
  m_acceptedTexts.emplace(box, box->previousText);
  if (m_refusedBox == box) return;
  m_refusedBox = box;
  if (notice) ShowInformation(notice, 3, 0);
}

int GUI::ReadTypedNumber(VlxGUIEditBox* box, std::uint32_t event, const value_ranges::Range& range, double* value) {
  const double typed = ReadDecimal(box->GetText());
  if (range.Holds(typed)) {
    *value = typed;
    return 1;
  }
  char low[32], high[32], notice[256];
  std::snprintf(low, sizeof low, "%g", range.low);
  std::snprintf(high, sizeof high, "%g", range.high);
  std::snprintf(notice, sizeof notice, Text("message_error_value_out_of_range"), low, high);
  RefuseKeystroke(box, notice);
  if (event == VLX_GUI_EVENT_EDITBOX_STRING) {
    // Enter on a refused value: the field shows what is kept.
    box->SetText(TakeAcceptedText(box).c_str(), false);
  }
  return 0;
}
