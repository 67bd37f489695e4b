// The updates dialog: the versions the service offers, the description of
// the selected one, the status line and the buttons that start, cancel or
// silence an update. It shows the application's update state of the
// moment; the update events refresh it.
#include <cstdio>
#include <string>

#include "platform/win32/BaseTypes.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"

using namespace gui_controls;
using Version = VlxUpdateManager::VersionInfo;

namespace {

// Each list item carries a pointer to its Version as data. The result is null when there is no
// list, no selection or no item. The pointer is into the vector that RefreshUpdateVersionsList
// listed, and is good only while that vector is unchanged.
const Version* SelectedVersion(VlxGUIDialog* dialog) {
  VlxGUIListBox* list = List(dialog, 625);
  const int i = list ? list->GetSelectedIndex() : -1;
  VlxGUIListBoxItem* item = i >= 0 ? list->GetItem(i) : nullptr;
  return item ? reinterpret_cast<const Version*>(static_cast<std::uintptr_t>(item->data)) : nullptr;
}

void SetStatic(VlxGUIDialog* d, int id, const char* text) {
  if (VlxGUIStatic* s = Static(d, id)) s->SetText(text);
}

}  // namespace

// The list is rebuilt from scratch. Each preferable version selects itself in turn, so the last
// one wins; without any, the first item is selected. If the versions or the list are missing, the
// list is left as it was, but the dialog is still refreshed.
void GUI::RefreshUpdateVersionsList() {
  const std::vector<Version>* versions = m_application ? m_application->GetUpdateVersions() : nullptr;
  VlxGUIListBox* list = List(updatesDialog, 625);
  if (versions && list) {
    list->RemoveAllItems();
    bool preferable = false;
    for (const Version& v : *versions) {
      std::string text = v.VersionNumber;
      if (v.IsCurrentVersion) text += Text("gui_updates_current_version_in_listbox");
      const int index = list->AddItem(text.c_str(), reinterpret_cast<std::uintptr_t>(&v));
      if (v.IsPreferableVersion) {
        list->SelectItem(index);
        preferable = true;
      }
    }
    if (!preferable && !versions->empty()) list->SelectItem(0);
    list->SetEnabled(true);
  }
  RefreshUpdatesDialog(0);
}

void GUI::RefreshUpdatesDialog(int countdownOnly) {
  if (!updatesDialog || !m_application) return;
  const int state = m_application->GetUpdateState();
  SetStatic(updatesDialog, 627, "");
  if (state == 4) {
    // The version counted down to is the preferable one; without one the
    // text names no version rather than reading a missing argument.
    const char* name = "";
    if (const std::vector<Version>* versions = m_application->GetUpdateVersions())
      for (const Version& v : *versions)
        if (v.IsPreferableVersion) {
          name = v.VersionNumber;
          break;
        }
    char text[1024];
    // The countdown is truncated to whole units, so 9.7 shows as 9.
    std::snprintf(text, sizeof text, Text("gui_updates_update_process_will_start_after"), name,
                  static_cast<int>(m_application->GetUpdateCountdown()));
    SetStatic(updatesDialog, 627, text);
  }
  VlxGUIButton* stop = Button(updatesDialog, 631);
  // Stop is shown only in state 4. This must happen before the check for skip below, which reads
  // stop's visibility.
  Show(stop, state == 4);
  if (countdownOnly) return;

  VlxGUIButton* skip = Button(updatesDialog, 632);
  VlxGUIButton* update = Button(updatesDialog, 628);
  VlxGUIButton* cancel = Button(updatesDialog, 630);
  // Every button and the status text are cleared first, so each state shows only what its case
  // sets.
  Show(skip, false);
  Show(update, false);
  Show(cancel, false);
  SetStatic(updatesDialog, 626, "");
  const Version* selected = SelectedVersion(updatesDialog);
  switch (state) {
    case 0:
      SetStatic(updatesDialog, 626, Text("gui_updates_updates_is_disabled"));
      break;
    case 1:
      SetStatic(updatesDialog, 626, Text("gui_updates_connection_to_server"));
      break;
    case 2:
      SetStatic(updatesDialog, 626, Text("gui_updates_error_connection_to_server"));
      break;
    case 3:
    case 4:
      if (!selected) {
        SetStatic(updatesDialog, 626, Text("gui_updates_no_versions_for_update"));
        break;
      }
      if (selected->CanDirectUpdate) {
        if (selected->IsCurrentVersion) {
          SetStatic(updatesDialog, 626, Text("gui_updates_is_current_version"));
        } else {
          SetStatic(updatesDialog, 626, Text("gui_updates_ready_to_update"));
          Show(update, true);
        }
      } else {
        SetStatic(updatesDialog, 626,
                  selected->CantDirectUpdateMessage[0] ? selected->CantDirectUpdateMessage
                                                       : Text("gui_updates_cant_direct_update"));
      }
      // Skip shows only while messages are not yet skipped and stop is hidden. In state 4 the
      // countdown's stop button therefore replaces it.
      if (!m_application->IsUpdateMessageSkipped() && !(stop && stop->GetVisible())) Show(skip, true);
      break;
    case 6: {
      char version[512];
      float progress = 0.0f;
      m_application->GetDownloadState(version, &progress);
      char text[1024];
      std::snprintf(text, sizeof text, Text("gui_updates_update_process_to_version"), version,
                    static_cast<int>(progress * 100.0f));
      SetStatic(updatesDialog, 626, text);
      Show(cancel, true);
      break;
    }
    case 7:
      SetStatic(updatesDialog, 626, Text("gui_updates_need_restart"));
      break;
    default:
      break;
  }
}

void GUI::ShowVersionDescription(const Version* version) {
  VlxGUIDialog* d = versionDescriptionDialog;
  if (!d) return;
  // The size is read before the controls are removed, and the new static is fitted inside it with
  // a 5-pixel margin.
  const int width = d->width, height = d->height;
  d->RemoveAllControls();
  // The refresh comes before the early return, so choosing a version without changes still updates
  // the status and buttons.
  RefreshUpdatesDialog(0);
  if (!version || !version->changes || version->changes->GetCount() == 0) return;
  std::string text;
  for (std::uint32_t i = 0; i < version->changes->GetCount(); ++i) {
    if (i > 0) text += "\n\n";
    text += "* ";
    text += (*version->changes)[i].text;
  }
  VlxGUIStatic* s = nullptr;
  if (d->AddStatic(0, text.c_str(), 5, 5, width - 30, height - 10, false, &s) < 0 || !s) return;
  VlxGUIElement* e = s->GetElement(0);
  if (!e) return;
  // The element's format is 0x410 while CalcTextRect measures the text and is then set to 0x10.
  // The static is then resized to the measured rectangle.
  e->textFormat = 0x410;
  RECT rect{0, 0, width - 30, height - 10};
  d->CalcTextRect(text.c_str(), e, &rect);
  e->textFormat = 0x10;
  s->SetLocation(5, 5);
  s->SetSize(rect.right - rect.left, rect.bottom - rect.top);
}

// Only the list checks the event type. Skip refreshes the dialog itself; the other buttons just
// call into the application.
void GUI::OnUpdatesDialogEvent(std::uint32_t event, int id) {
  switch (id) {
    case 625:
      if (event == VLX_GUI_EVENT_LISTBOX_SELECTION) ShowVersionDescription(SelectedVersion(updatesDialog));
      break;
    case 628:
      if (const Version* v = SelectedVersion(updatesDialog)) m_application->StartUpdate(v);
      break;
    case 630:
      m_application->CancelDownload();
      break;
    case 631:
      m_application->StopUpdateCountdown();
      break;
    case 632:
      m_application->SkipNewestVersionMessages();
      RefreshUpdatesDialog(0);
      break;
    default:
      break;
  }
}
