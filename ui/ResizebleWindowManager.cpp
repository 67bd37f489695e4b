/*
 * Lays out a vertical stack of controls and dialogs inside an owner and animates dialog heights
 * through per-element weights. AddElement records each free element's full height. Start sizes the
 * weight list and jumps every weight to its target. Later Updates ease the weights, keep
 * requesting frames until they settle, and place each element below the one before it. Toggle and
 * IsOpen only change or read the targets, so a toggle shows on the next Update. Free elements take
 * their height first, and exclusive panels split what remains by weight.
 */
#include "ui/ResizebleWindowManager.h"

#include <cmath>

#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIDialog.h"
#include "framework/VlxFrameRequests.h"

ResizebleWindowManager::RWM_Element ResizebleWindowManager::RWM_Element::ForControl(VlxGUIControl* control) {
  RWM_Element e;
  e.control = control;
  e.open = 1;
  return e;
}

ResizebleWindowManager::RWM_Element ResizebleWindowManager::RWM_Element::ForDialog(VlxGUIDialog* dialog,
                                                                                   int exclusive,
                                                                                   VlxGUICheckBox* header) {
  RWM_Element e;
  e.dialog = dialog;
  e.exclusive = exclusive;
  e.headerCheckBox = header;
  return e;
}

int ResizebleWindowManager::RWM_Element::GetHeight() const {
  if (control) return control->height;
  if (dialog) return dialog->height;
  // -100 marks an element with neither a control nor a dialog; Update adds the same value to the
  // free height.
  return -100;
}

RECT ResizebleWindowManager::RWM_Element::GetRect() const {
  if (control) return {control->x, control->y, control->x + control->width, control->y + control->height};
  if (dialog) return {dialog->x, dialog->y, dialog->x + dialog->width, dialog->y + dialog->height};
  return {0, 0, 0, 0};
}

void ResizebleWindowManager::RWM_Element::Place(const RECT& r) const {
  if (control) {
    control->x = r.left;
    control->y = r.top;
    control->width = r.right - r.left;
    control->height = r.bottom - r.top;
    control->UpdateRects();
  } else if (dialog) {
    dialog->x = r.left;
    dialog->y = r.top;
    dialog->width = r.right - r.left;
    dialog->height = r.bottom - r.top;
    dialog->LayoutScrollBars();
  }
}

ResizebleWindowManager::ResizebleWindowManager(VlxGUIDialog* owner, int totalHeight)
    : m_owner(owner), m_totalHeight(totalHeight) {}

void ResizebleWindowManager::AddElement(const RWM_Element& element) {
  RWM_Element e = element;
  // Exclusive heights come from the space left over, so only free elements snapshot a full height
  // here; a later resize of the dialog is not seen.
  if (!e.exclusive) e.height = e.GetHeight();
  m_elements.Add(e);
}

int ResizebleWindowManager::GetHeight() const {
  if (m_totalHeight >= 0) return m_totalHeight;
  return m_owner ? m_owner->height : 0;
}

void ResizebleWindowManager::Toggle(VlxGUIDialog* dialog, int notify) {
  for (std::uint32_t i = 0; i < m_elements.GetCount(); ++i) {
    RWM_Element& e = m_elements[i];
    if (e.dialog != dialog) continue;
    // Toggling the current panel keeps it current, so an exclusive panel closes only when another
    // one becomes current.
    if (e.exclusive) m_current = dialog;
    else e.open = !e.open;
    if (notify && e.headerCheckBox) e.headerCheckBox->SetCheckedInternal(IsOpen(dialog) != 0, false);
    return;
  }
}

int ResizebleWindowManager::IsOpen(VlxGUIDialog* dialog) const {
  for (std::uint32_t i = 0; i < m_elements.GetCount(); ++i) {
    const RWM_Element& e = m_elements[i];
    if (e.dialog == dialog) return e.exclusive ? (m_current == dialog) : e.open;
  }
  return 0;
}

float ResizebleWindowManager::Target(const RWM_Element& e) const {
  if (e.exclusive) return e.dialog && e.dialog == m_current ? 1.0f : 0.0f;
  return e.open ? 1.0f : 0.0f;
}

void ResizebleWindowManager::GetWeights(float* out) const {
  for (std::uint32_t i = 0; i < m_elements.GetCount(); ++i) out[i] = Target(m_elements[i]);
}

void ResizebleWindowManager::Start() {
  // Weights that are already sized mark a started manager; elements added afterwards make the
  // counts differ, and Update then does nothing.
  if (!m_weights.empty() || m_elements.GetCount() == 0) return;
  m_weights.resize(m_elements.GetCount());
  GetWeights(m_weights.data());
  Update(-1.0f);
}

void ResizebleWindowManager::Update(float elapsed) {
  const std::uint32_t n = m_elements.GetCount();
  if (m_weights.size() != n) return;  // not started
  std::vector<float> targets(n);
  GetWeights(targets.data());
  // Example: 0.05 s gives k of about 0.708, which moves a weight about 29 % of the way per frame;
  // one second leaves 0.1 % of the gap.
  const float k = elapsed < 0.0f ? 0.0f : std::pow(0.001f, elapsed);
  for (std::uint32_t i = 0; i < n; ++i) m_weights[i] = (1.0f - k) * targets[i] + k * m_weights[i];
  // The weights approach their targets without end (towards 0 for many
  // seconds through ever smaller numbers); closer than kRest no laid-out
  // height changes any more, so the panels rest there.
  constexpr float kRest = 1e-5f;
  for (std::uint32_t i = 0; i < n; ++i)
    if (std::fabs(m_weights[i] - targets[i]) > kRest) {
      VlxRequestFrame();
      break;
    }

  // Controls count at their full height whatever their weight, and free dialogs count their
  // snapshot height scaled by weight, the same heights placed below.
  int fixed = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const RWM_Element& e = m_elements[i];
    if (e.exclusive) continue;
    if (e.control) fixed += e.control->height;
    else if (e.dialog) fixed += static_cast<int>(static_cast<float>(e.height) * m_weights[i]);
    else fixed += -100;
  }
  // Example: owner 500, header 28 and menu closed give the current panel at weight 1 a height of
  // 472.
  const int total = GetHeight();
  int y = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const RWM_Element& e = m_elements[i];
    int h;
    // Free elements taller than the total leave the exclusive ones nothing,
    // not a negative height.
    if (e.exclusive) h = static_cast<int>(static_cast<float>(total - fixed > 0 ? total - fixed : 0) * m_weights[i]);
    else if (e.dialog) h = static_cast<int>(static_cast<float>(e.height) * m_weights[i]);
    else h = e.GetHeight();
    const RECT r = e.GetRect();
    const int top = m_originY + y;
    e.Place({r.left + m_originX, top, r.right + m_originX, top + h});
    y += h;
  }
}
