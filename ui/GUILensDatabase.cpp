// The lens database dialog, the lens edit dialog and the lens rows of the
// parameters panel. Combo 45 and list 381 keep lens indexes, never lens
// addresses: the database moves its records when a lens is added or
// removed, and an undo step may replay a combo choice at any later time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "framework/VlxUtf8Cut.h"
#include "model/ConvertInfo.h"
#include "model/History.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/history/HistoryElementComboBox.h"
#include "ui/history/HistoryElementEditBox.h"

using namespace gui_controls;

namespace {

// Lens indexes are stored in the pointer-sized item data and read back through intptr_t.
void* IndexData(std::uint32_t index) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)); }

// The lens an item's index names, or null when the database no longer
// holds it.
LensesDatabase::DatabaseElement* LensAt(LensesDatabase* db, std::intptr_t index) {
  // An index past the end yields null. For example, index 2 after a deletion leaves two lenses.
  if (!db || index < 0 || static_cast<std::uint32_t>(index) >= db->GetCount()) return nullptr;
  return &db->GetElement(static_cast<std::uint32_t>(index));
}

}  // namespace

// The list is emptied even without a database; each item's data is its lens index, and the first
// row is selected when any exist.
void GUI::FillLensList() {
  VlxGUIListBox* list = List(lensDatabaseDialog, 381);
  LensesDatabase* db = m_application->GetLensesDatabase();
  if (!list) return;
  list->RemoveAllItems();
  if (!db) return;
  for (std::uint32_t i = 0; i < db->GetCount(); ++i) list->AddItem(db->GetElement(i).Name, i);
  if (db->GetCount() > 0) list->SelectItem(0);
}

namespace {
// Maps the list's selected row to its lens through the stored index; returns null with no
// selection or a stale index.
LensesDatabase::DatabaseElement* SelectedListLens(VlxGUIDialog* dialog, LensesDatabase* db) {
  VlxGUIListBox* list = List(dialog, 381);
  const int selected = list ? list->GetSelectedIndex() : -1;
  if (selected < 0) return nullptr;
  VlxGUIListBoxItem* item = list->GetItem(selected);
  return item ? LensAt(db, static_cast<std::intptr_t>(item->data)) : nullptr;
}
}  // namespace

// Adding is always possible; editing (379) and deleting (380) need a selected lens.
void GUI::RefreshLensButtons() {
  LensesDatabase* db = m_application->GetLensesDatabase();
  Enable(lensDatabaseDialog, 378, true);
  const bool selected = db && db->GetCount() > 0 && SelectedListLens(lensDatabaseDialog, db);
  Enable(lensDatabaseDialog, 379, selected);
  Enable(lensDatabaseDialog, 380, selected);
}

// With keep 0, every field is cleared and then loaded from lens, including the exact-data box.
// With keep 1 the box keeps the user's state, and the size and height edits are enabled by it but
// left empty. A null lens leaves name and pitch as typed when keep is 1.
void GUI::FillLensEdit(const LensesDatabase::DatabaseElement* lens, int keep) {
  VlxGUIDialog* d = lensEditDialog;
  if (!keep) {
    SetEditText(d, 370, "");
    SetEditText(d, 371, "");
    SetChecked(d, 374, false);
  }
  for (int id : {375, 376, 373, 372}) SetEditText(d, id, "");
  Enable(d, 375, false);
  Enable(d, 376, false);
  if (!lens) return;
  SetEditText(d, 370, lens->Name);
  SetEditText(d, 371, lens->PitchSize);
  SetEditText(d, 372, lens->ViewDistance);
  SetEditText(d, 373, lens->Angle);
  bool exact = IsChecked(d, 374);
  if (!keep) {
    exact = lens->ExactData != 0;
    SetChecked(d, 374, exact);
  }
  if (exact) {
    Enable(d, 375, true);
    Enable(d, 376, true);
    if (!keep) {
      SetEditText(d, 375, lens->Size);
      SetEditText(d, 376, lens->Height);
    }
  }
}

// Returns 0 after showing an error. Size and height are required only when the exact box is
// checked. The duplicate check runs only for a new lens and compares case-sensitively, so "alpha"
// passes beside "Alpha".
int GUI::ValidateLensEdit() {
  VlxGUIDialog* d = lensEditDialog;
  auto filled = [d](int id) { return EditText(d, id)[0] != 0; };
  const char* missing = "gui_lense_lense_db_not_all_edits_filled";
  if (IsChecked(d, 374)) {
    if (!filled(370) || !filled(371) || !filled(375) || !filled(376) || !filled(373) || !filled(372)) {
      ShowMessage(Text("message_text_error"), Text(missing));
      return 0;
    }
  } else if (!filled(370) || !filled(371) || !filled(372) || !filled(373)) {
    ShowMessage(Text("message_text_error"), Text(missing));
    return 0;
  }
  LensesDatabase* db = m_application->GetLensesDatabase();
  if (m_newLens && db) {
    const char* name = EditText(d, 370);
    for (std::uint32_t i = 0; i < db->GetCount(); ++i)
      if (std::strcmp(db->GetElement(i).Name, name) == 0) {
        ShowMessage(Text("message_text_error"), Text("gui_lense_db_lense_already_exist"));
        return 0;
      }
  }
  return 1;
}

// A new lens is built in a local record and added; an edit writes into the selected record in
// place. The file is saved either way. Size and height are written only for exact data, otherwise
// they keep their old values or stay zero.
int GUI::StoreLensEdit() {
  LensesDatabase* db = m_application->GetLensesDatabase();
  if (!db) return 1;
  LensesDatabase::DatabaseElement fresh{};
  LensesDatabase::DatabaseElement* lens = m_newLens ? &fresh : SelectedListLens(lensDatabaseDialog, db);
  if (!lens) return 1;
  VlxGUIDialog* d = lensEditDialog;
  // The lens's fields hold 511 bytes: a longer text is cut on a character
  // boundary.
  auto copy = [d](char* target, int id) { Utf8CopyCut(target, 512, EditText(d, id)); };
  copy(lens->Name, 370);
  copy(lens->PitchSize, 371);
  copy(lens->ViewDistance, 372);
  copy(lens->Angle, 373);
  lens->ExactData = IsChecked(d, 374) ? 1 : 0;
  if (lens->ExactData) {
    copy(lens->Size, 375);
    copy(lens->Height, 376);
  }
  if (m_newLens) db->Add(fresh);
  db->Save();
  return 1;
}

void GUI::DeleteSelectedLens() {
  LensesDatabase* db = m_application->GetLensesDatabase();
  if (LensesDatabase::DatabaseElement* lens = SelectedListLens(lensDatabaseDialog, db)) {
    // Removing moves later records, so lens is not used after this call.
    db->Remove(lens);
    db->Save();
  }
}

void GUI::OnLensDialogEvent(int id) {
  LensesDatabase* db = m_application->GetLensesDatabase();
  switch (id) {
    // Refreshes the lens fields with recording off, so the refresh adds no steps. After database
    // changes the history is cleared, so no earlier step replays a combo index against the changed
    // lens list.
    case 377: {
      if (lensDatabaseDialog) lensDatabaseDialog->visible = false;
      RefreshLensSetupRadios();
      FillLensTypeCombo();
      const int recording = m_recording;
      m_recording = 0;
      RefreshLensSetupFields();
      m_recording = recording;
      if (m_lensDatabaseChanged)
        if (History* history = GetHistory()) history->Clear();
      break;
    }
    case 378:
      FillLensEdit(nullptr, 0);
      if (lensEditDialog) lensEditDialog->visible = true;
      m_newLens = 1;
      break;
    case 379:
      FillLensEdit(SelectedListLens(lensDatabaseDialog, db), 0);
      if (lensEditDialog) lensEditDialog->visible = true;
      m_newLens = 0;
      break;
    // The same row stays selected when it still exists. Deleting row 1 of 3 selects the former
    // third lens at row 1; deleting row 2 of 3 leaves no selection.
    case 380: {
      VlxGUIListBox* list = List(lensDatabaseDialog, 381);
      const int i = list ? list->GetSelectedIndex() : -1;
      if (i < 0 || !SelectedListLens(lensDatabaseDialog, db)) break;
      DeleteSelectedLens();
      FillLensList();
      RefreshLensButtons();
      if (i < static_cast<int>(db->GetCount()))
        list->SelectItem(i);
      else
        list->SelectItem(-1);
      m_lensDatabaseChanged = 1;
      break;
    }
    case 368:
      if (lensEditDialog) lensEditDialog->visible = false;
      break;
    case 369:
      if (ValidateLensEdit()) {
        m_lensDatabaseChanged = 1;
        StoreLensEdit();
        if (lensEditDialog) lensEditDialog->visible = false;
        FillLensList();
        RefreshLensButtons();
      }
      break;
    case 374:
      // The exact box was toggled: reload with keep 1 so the box keeps its new state.
      FillLensEdit(SelectedListLens(lensDatabaseDialog, db), 1);
      break;
    default:
      break;
  }
}

// Reads the lens index stored as the item's data; null with no selection or an index the database
// no longer holds.
const LensesDatabase::DatabaseElement* GUI::GetSelectedComboLens() const {
  VlxGUIComboBox* combo = Combo(parametersPanel, 45);
  if (!combo || combo->GetSelectedIndex() < 0) return nullptr;
  return LensAt(m_application->GetLensesDatabase(), reinterpret_cast<std::intptr_t>(combo->GetSelectedData()));
}

// Selects the lens whose name equals the project's LenseType ignoring case; the last such lens
// wins. With no match the first lens is selected, and outside setup type 0 its selection event is
// fired so its values are applied.
void GUI::FillLensTypeCombo() {
  VlxGUIComboBox* combo = Combo(parametersPanel, 45);
  LensesDatabase* db = m_application->GetLensesDatabase();
  ConvertInfo* model = m_application->GetConvertInfo();
  if (!combo) return;
  combo->RemoveAllItems();
  if (!db || !model) return;
  int match = -1;
  for (std::uint32_t i = 0; i < db->GetCount(); ++i) {
    combo->AddItem(db->GetElement(i).Name, IndexData(i));
    if (strcasecmp(db->GetElement(i).Name, model->LenseType) == 0) match = static_cast<int>(i);
  }
  if (match >= 0) {
    combo->SetSelectedByIndex(match);
  } else if (db->GetCount() > 0) {
    combo->SetSelectedByIndex(0);
    // A project with its own lens values keeps them: the first lens only
    // stands in for a lens name this database does not know.
    if (m_application->GetLenseSetupType() != 0) OnControlEvent(VLX_GUI_EVENT_COMBOBOX_SELECTION_CHANGED, 45, combo);
  }
}

// The database radio (43) is enabled only while lenses exist; otherwise setup type 0 is forced and
// 44 checked.
void GUI::RefreshLensSetupRadios() {
  LensesDatabase* db = m_application->GetLensesDatabase();
  Enable(parametersPanel, 43, false);
  Enable(parametersPanel, 44, true);
  if (db && db->GetCount() > 0) {
    Enable(parametersPanel, 43, true);
  } else {
    m_application->SetLenseSetupType(0);
    CheckRadio(parametersPanel, 44);
  }
}

// Copies the item text into LenseType, cut to kNameSize - 1 bytes, and loads the lens's distance
// and angle. The edit events run with recording off, so the whole choice is one combo element from
// previousSelected to the new index.
void GUI::OnLensTypeChosen() {
  VlxGUIComboBox* combo = Combo(parametersPanel, 45);
  ConvertInfo* model = m_application->GetConvertInfo();
  const LensesDatabase::DatabaseElement* lens = GetSelectedComboLens();
  if (!combo || !model || !lens) return;
  std::snprintf(model->LenseType, ConvertInfo::kNameSize, "%s", combo->GetSelectedItem()->text);
  VlxGUIEditBox* distance = Edit(parametersPanel, 46);
  VlxGUIEditBox* angle = Edit(parametersPanel, 47);
  // The distance stays editable only for lenses with exact data.
  Enable(parametersPanel, 46, lens->ExactData != 0);
  if (distance) distance->SetText(lens->ViewDistance);
  if (angle) angle->SetText(lens->Angle);
  const int recording = m_recording;
  m_recording = 0;
  OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, 46, distance);
  OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, 47, angle);
  m_recording = recording;
  if (recording)
    if (History* history = GetHistory())
      history->AddElement(
          std::make_unique<HistoryElementComboBox>(this, combo->previousSelected, combo->GetSelectedIndex(), combo), 0);
  RefreshLensPerInchField();
}

// Type 0 enables the project's own value fields and disables the combo. Type 1 with a lens loads
// its values and prepends edit elements to the last group, so that step also restores the previous
// texts. Other cases only refresh the pitch.
void GUI::RefreshLensSetupFields() {
  const int type = m_application->GetLenseSetupType();
  const LensesDatabase::DatabaseElement* lens = GetSelectedComboLens();
  if (type == 0) {
    Enable(parametersPanel, 45, false);
    for (int id : {46, 47, 39}) Enable(parametersPanel, id, true);
  } else if (type == 1 && lens) {
    Enable(parametersPanel, 45, true);
    VlxGUIEditBox* distance = Edit(parametersPanel, 46);
    VlxGUIEditBox* angle = Edit(parametersPanel, 47);
    if (distance) distance->SetText(lens->ViewDistance);
    if (angle) angle->SetText(lens->Angle);
    History* history = GetHistory();
    if (m_recording && history) {
      for (VlxGUIEditBox* box : {distance, angle})
        if (box)
          history->PrependToLastGroup(
              std::make_unique<HistoryElementEditBox>(this, box->previousText, box->GetText(), box));
    }
    const int recording = m_recording;
    m_recording = 0;
    OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, 46, distance);
    OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, 47, angle);
    m_recording = recording;
    Enable(parametersPanel, 47, false);
    Enable(parametersPanel, 39, false);
    Enable(parametersPanel, 46, lens->ExactData != 0);
  }
  RefreshLensPerInchField();
}

// Under type 1 the pitch is derived from the combo lens for the model's view distance. It is
// printed with four decimals and then trimmed, so 60 shows as "60".
void GUI::RefreshLensPerInchField() {
  ConvertInfo* model = m_application->GetConvertInfo();
  if (!model) return;
  const LensesDatabase::DatabaseElement* lens = GetSelectedComboLens();
  if (m_application->GetLenseSetupType() == 1 && lens)
    // A database value the model refuses leaves the pitch it had.
    model->SetLenseSize(m_application->GetLenseSizeForViewDistance(*lens, model->ViewDistance));
  char text[64];
  PrintTrimmed(text, sizeof text, "%.4lf", model->GetLenseSize());
  SetEditText(parametersPanel, 39, text);
}
