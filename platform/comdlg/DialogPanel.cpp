#include "platform/comdlg/DialogPanel.h"

#include <algorithm>

namespace {

// The panels alive on this thread, so that a stale or foreign handle is
// recognised instead of being cast blindly.
thread_local std::vector<DialogPanel*> t_panels;

}  // namespace

DialogPanel::DialogPanel() { t_panels.push_back(this); }

DialogPanel::~DialogPanel() { t_panels.erase(std::remove(t_panels.begin(), t_panels.end(), this), t_panels.end()); }

DialogPanel* DialogPanel::FromHandle(HWND handle) {
  for (DialogPanel* panel : t_panels)
    if (panel->Handle() == handle) return panel;
  return nullptr;
}

void DialogPanel::AddItem(int id, const std::string& text) { m_controls[id].items.push_back(Item{text, false}); }

void DialogPanel::DeleteItem(int id, std::size_t index) {
  std::vector<Item>& items = m_controls[id].items;
  if (index < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

bool DialogPanel::IsDialogControlHidden(int id) const {
  return std::find(m_hidden.begin(), m_hidden.end(), id) != m_hidden.end();
}
