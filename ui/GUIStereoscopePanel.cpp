// The stereoscope panel's fields: the page, the centres distance, the
// image size and its offset from the top, kept in step with the model's
// layout; a field the layout rewrote goes back with the edit that caused it.
#include <cstdio>
#include <cstring>
#include <memory>

#include "model/ConvertInfo.h"
#include "model/History.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/history/HistoryElementEditBox.h"

using namespace gui_controls;

namespace {

// "%.1f" without a trailing ".0" (12.0 shows 12, 12.5 shows 12.5).
void PrintMillimetres(char* out, std::size_t size, float value) {
  std::snprintf(out, size, "%.1f", value);
  const std::size_t n = std::strlen(out);
  if (n >= 2 && std::strcmp(out + n - 2, ".0") == 0) out[n - 2] = 0;
}

}  // namespace

// `changed` chooses which fields keep their typed text. With 1, fields 354 to 356 are left alone.
// With 2, fields 354 to 358 are left alone. Any other value rewrites all six. Field 359 is
// rewritten in every case. For example, with changed 1 only 357, 358 and 359 are written.
void GUI::RefreshStereoscopeFields(int changed) {
  ConvertInfo* model = m_application->GetConvertInfo();
  VlxGUIDialog* panel = outputPanels[6];
  if (!model || !panel) return;
  char text[64];
  if (changed != 1 && changed != 2) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(model->GetOutputWidth(ConvertInfo::kOutputStereoscope, 0)));
    SetEditText(panel, 354, text);
    std::snprintf(text, sizeof text, "%d",
                  static_cast<int>(model->GetOutputHeight(ConvertInfo::kOutputStereoscope, 0)));
    SetEditText(panel, 355, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(model->GetStereoscopeCentersDistance()));
    SetEditText(panel, 356, text);
  }
  if (changed != 2) {
    PrintMillimetres(text, sizeof text, model->GetStereoscopeImageWidth());
    SetEditText(panel, 357, text);
    PrintMillimetres(text, sizeof text, model->GetStereoscopeImageHeight());
    SetEditText(panel, 358, text);
  }
  PrintMillimetres(text, sizeof text, model->GetStereoscopeOffsetTop());
  SetEditText(panel, 359, text);
}

// The model recomputes the layout first, then the fields are rewritten from it. Each rewritten
// box's change is then prepended to the newest history group, so undoing the edit that caused it
// also restores those fields.
void GUI::StereoscopeLayoutChanged(int changed) {
  ConvertInfo* model = m_application->GetConvertInfo();
  VlxGUIDialog* panel = outputPanels[6];
  if (!model || !panel) return;
  model->UpdateStereoscopeLayout(changed);
  RefreshStereoscopeFields(changed);
  History* history = GetHistory();
  if (!history) return;
  for (int id = 354; id <= 359; ++id) {
    // This mirrors the conditions in RefreshStereoscopeFields. If the two disagree, a box would be
    // recorded that was not rewritten, or a rewrite would go unrecorded.
    const bool written = id == 359 || (id >= 357 ? changed != 2 : changed != 1 && changed != 2);
    VlxGUIEditBox* box = Edit(panel, id);
    if (written && box)
      history->PrependToLastGroup(
          std::make_unique<HistoryElementEditBox>(this, box->previousText, box->GetText(), box));
  }
}

void GUI::OnStereoscopeFieldEvent(int id) {
  if (id < 354 || id > 359) return;
  ConvertInfo* model = m_application->GetConvertInfo();
  VlxGUIDialog* panel = outputPanels[6];
  VlxGUIEditBox* box = Edit(panel, id);
  History* history = GetHistory();
  if (!model || !box) return;
  const char* text = box->GetText();
  // 0 when the text is the accepted one again: no step to join.
  auto record = [&]() { return RecordEdit(box); };
  switch (id) {
    case 354:
    case 355:
    case 356: {
      const long value = ReadInteger(text);
      // Text that reads as zero or below is stored as 0, so the model never gets a negative size.
      const std::uint32_t v = value > 0 ? static_cast<std::uint32_t>(value) : 0u;
      if (id == 354) model->SetCustomOutputWidth(ConvertInfo::kOutputStereoscope, v, 0);
      if (id == 355) model->SetCustomOutputHeight(ConvertInfo::kOutputStereoscope, v, 0);
      if (id == 356) model->SetStereoscopeCentersDistance(v);
      // record() runs only while recording. The layout pass follows only if a step was added, or
      // if there is no history to add one to. A return of 0 with a history present means the text
      // is back to the accepted one.
      if (m_recording && (record() || !history)) StereoscopeLayoutChanged(1);
      break;
    }
    case 357:
    case 358: {
      double typed = 0;
      // A value out of range is refused and the model is left untouched. Event 0 keeps the box
      // showing what was typed.
      if (!ReadTypedNumber(box, 0, value_ranges::kStereoscopeMillimetres, &typed)) break;
      const float mm = static_cast<float>(typed);
      const bool width = id == 357;
      // This is read before the set. An emptied dimension clears the other dimension's box instead
      // of filling it with a derived number.
      const bool empty = text[0] == 0;
      if (width)
        model->SetStereoscopeImageWidth(mm, m_recording);
      else
        model->SetStereoscopeImageHeight(mm, m_recording);
      if (!m_recording) break;
      // The accepted text again: the newest step is another edit's.
      if (!record() && history) break;
      // The other dimension is read back from the model after the set, and its box change joins
      // the same history group. The layout pass with 2 then leaves 357 and 358 as they are, so
      // this derived text survives.
      VlxGUIEditBox* other = Edit(panel, width ? 358 : 357);
      if (other) {
        char derived[64] = "";
        if (!empty)
          PrintMillimetres(derived, sizeof derived,
                           width ? model->GetStereoscopeImageHeight() : model->GetStereoscopeImageWidth());
        other->SetText(derived);
        if (history)
          history->PrependToLastGroup(
              std::make_unique<HistoryElementEditBox>(this, other->previousText, other->GetText(), other));
      }
      StereoscopeLayoutChanged(2);
      break;
    }
    case 359: {
      double mm = 0;
      if (!ReadTypedNumber(box, 0, value_ranges::kStereoscopeOffset, &mm)) break;
      model->SetStereoscopeOffsetTop(static_cast<float>(mm));
      // The offset changes no other field, so there is no layout pass and the result of record()
      // does not matter.
      record();
      break;
    }
    default:
      break;
  }
}
