// Stacks controls and dialogs vertically inside an owner dialog and lets
// panels slide open and shut. Free elements (controls, drop-down menus)
// keep their own height while open; exclusive elements (panels, one open at
// a time) share the height the free ones leave. Each element's weight
// glides towards 1 (open) or 0 (closed), and heights follow the weights.
// Main thread, once a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"

class VlxGUIControl;
class VlxGUIDialog;
class VlxGUICheckBox;

class ResizebleWindowManager {
 public:
  struct RWM_Element {
    VlxGUIControl* control = nullptr;  // exactly one of control and dialog
    VlxGUIDialog* dialog = nullptr;
    VlxGUICheckBox* headerCheckBox = nullptr;
    std::int32_t exclusive = 0;
    std::int32_t open = 0;    // free elements; exclusive ones are open when current
    std::int32_t height = 0;  // full height of a free element

    // Open, free, no header check box.
    static RWM_Element ForControl(VlxGUIControl* control);
    // Closed.
    static RWM_Element ForDialog(VlxGUIDialog* dialog, int exclusive, VlxGUICheckBox* headerCheckBox = nullptr);
    // The control's height, else the dialog's, else -100.
    int GetHeight() const;
    // left, top, right, bottom of the control or dialog.
    RECT GetRect() const;
    // Moves and sizes the control (laying its parts out) or the dialog
    // (laying its scroll bars out).
    void Place(const RECT& rect) const;
  };

  // totalHeight < 0: the owner's current height.
  ResizebleWindowManager(VlxGUIDialog* owner, int totalHeight);
  ResizebleWindowManager(const ResizebleWindowManager&) = delete;
  ResizebleWindowManager& operator=(const ResizebleWindowManager&) = delete;

  // Appends at the bottom; a free element's full height is taken now. All
  // elements are added before Start.
  void AddElement(const RWM_Element& element);
  void SetOrigin(int x, int y) {
    m_originX = x;
    m_originY = y;
  }
  void SetHeight(int height) { m_totalHeight = height; }
  int GetHeight() const;
  VlxGUIDialog* GetCurrent() const { return m_current; }

  // The first element of `dialog`: an exclusive one becomes current, a
  // free one flips open. With `notify` its header check box shows the open
  // state (not as a user action). Nothing for an unknown dialog.
  void Toggle(VlxGUIDialog* dialog, int notify);
  // Exclusive: whether current; free: its open flag; 0 for unknown.
  int IsOpen(VlxGUIDialog* dialog) const;
  // Each element's target weight (1 or 0) into `out` (count elements).
  void GetWeights(float* out) const;
  // Once: weights at their targets and laid out at once. Later calls do
  // nothing.
  void Start();
  // Moves each weight to (1 - k) target + k weight with k = 0.001^elapsed
  // (0 for negative elapsed: a jump), then lays the elements out top to
  // bottom from the origin.
  void Update(float elapsedSeconds);

  std::uint32_t GetElementCount() const { return m_elements.GetCount(); }
  const RWM_Element& GetElement(std::uint32_t i) const { return m_elements[i]; }
  // The current weight of element i (0 before Start).
  float GetWeight(std::uint32_t i) const { return i < m_weights.size() ? m_weights[i] : 0.0f; }

 private:
  float Target(const RWM_Element& e) const;

  VlxGUIDialog* m_owner;
  VlxGUIDialog* m_current = nullptr;
  std::vector<float> m_weights;  // empty until Start
  VlxArray<RWM_Element> m_elements;
  int m_originX = 0;
  int m_originY = 0;
  int m_totalHeight;
};
