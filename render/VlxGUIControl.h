// Base of every control of the skinned GUI. The concrete controls (and the
// user interface's own) override the virtual operations; the behaviour
// here is the contract they build on. Controls live in a dialog
// (VlxGUIDialog), which routes messages to them, drives mouseOver and
// hasFocus, and draws them once per frame.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"
#include "render/VlxGUICodes.h"
#include "render/VlxGUIElement.h"

class VlxBaseVideoManager;
class VlxGUIDialog;

class VlxGUIControl {
 public:
  static constexpr std::uint32_t kCaptionSize = 512;

  // Enabled and visible; everything else empty or zero.
  explicit VlxGUIControl(VlxGUIDialog* dialog);
  VlxGUIControl(const VlxGUIControl&) = delete;
  VlxGUIControl& operator=(const VlxGUIControl&) = delete;

  // boundingBox := (x, y, x + width, y + height).
  virtual void UpdateRects();
  // Deletes the elements.
  virtual ~VlxGUIControl();
  // Called by the dialog after the default elements were copied into a new
  // control; a negative result keeps the control out of the dialog.
  virtual HRESULT OnInit() { return 0; }
  // Clears mouseOver and hasFocus; every element's current colours become
  // its hidden-state colours, so the next Render fades them in.
  virtual void Refresh();
  // Draws the control into its dialog's sprite batch; the base draws nothing.
  virtual void Render(VlxBaseVideoManager* video, float elapsedSeconds);
  // Point in dialog (content) coordinates inside boundingBox (right and
  // bottom edges outside).
  virtual bool ContainsPoint(POINT point);
  virtual void SetEnabled(bool value) { enabled = value; }
  virtual bool GetEnabled() { return enabled; }
  virtual void SetVisible(bool value) { visible = value; }
  virtual bool GetVisible() { return visible; }
  // False here; clickable and editable controls take the focus when both
  // visible and enabled.
  virtual bool CanHaveFocus() { return false; }
  virtual void OnFocusIn() { hasFocus = true; }
  virtual void OnFocusOut() { hasFocus = false; }
  virtual void OnMouseEnter() { mouseOver = true; }
  virtual void OnMouseLeave() { mouseOver = false; }
  virtual void OnHotkey() {}
  // Every message reaches the focused control here first; true uses it.
  virtual bool MsgProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Key messages while the control has the focus.
  virtual bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam);
  // Mouse messages for the focused control and the control under the
  // mouse; point in dialog (content) coordinates.
  virtual bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam);

  // Copies the text (at most 511 characters); null empties the caption.
  // Returns 0.
  HRESULT SetCaption(const char* text);
  // Appends elements until `index` exists, then copies *element into it.
  // E_INVALIDARG for null, E_OUTOFMEMORY when an element cannot be made
  // (the elements already appended stay). Appended elements below `index`
  // are zero-filled.
  HRESULT SetElement(std::uint32_t index, const VlxGUIElement* element);
  // Element `index`, or null beyond the list.
  VlxGUIElement* GetElement(std::uint32_t index);
  // Store the values, then UpdateRects.
  void SetLocation(int newX, int newY);
  void SetSize(int newWidth, int newHeight);

  std::uint32_t type = 0;  // VlxGUIControlType
  int id = 0;              // chosen by the application; reported with every event
  VlxGUIDialog* dialog;    // not owned
  std::uint32_t hotkey = 0;  // virtual-key code; 0 none
  RECT boundingBox = {0, 0, 0, 0};  // dialog coordinates
  char caption[kCaptionSize] = {};
  bool enabled = true;
  bool visible = true;
  bool mouseOver = false;
  bool hasFocus = false;
  bool isDefault = false;  // focused by the dialog's FocusDefaultControl
  VlxArray<VlxGUIElement*> elements;  // owned
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The element state a control in these conditions draws with: hidden,
// disabled, pressed, mouse over, focused, else normal (in that priority).
std::uint32_t VlxGUIControlState(const VlxGUIControl& control, bool pressed);
