// The container of the skinned GUI. It owns its controls, creates them with
// the skin's default elements, routes window messages to them (focused
// control first, then keys, hot keys and the mouse), tracks the control
// under the mouse, reports control events to one application callback and
// scrolls its content with two built-in scroll bars when the controls do
// not fit. It draws itself in one sprite batch per frame (OnRender).
//
// The keyboard focus is toolkit-wide: one control of any dialog holds it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/VlxArray.h"
#include "platform/win32/BaseTypes.h"
#include "render/VlxGUIControl.h"
#include "render/VlxGUIElement.h"
#include "render/VlxGUIScrollBar.h"

class VlxBaseVideoManager;
class VlxGUIManager;
class VlxGUIButton;
class VlxGUICheckBox;
class VlxGUIRadioButton;
class VlxGUIComboBox;
class VlxGUISlider;
class VlxGUIEditBox;
class VlxGUIListBox;
class VlxGUIStatic;
class VlxGUIStaticColor;
class VlxGUIStaticTexture;
class VlxGUIProgressBar;
class _VlxEffect;
class IDirect3DTexture9;
struct VlxGUIFontNode;
struct VlxGUITextureNode;

// (event code, control id, control, user context).
using VlxGUIEventCallback = void (*)(std::uint32_t event, int controlId, VlxGUIControl* control, void* context);

class VlxGUIDialog {
 public:
  // The defaults; makes the two built-in scroll bars (hidden).
  VlxGUIDialog();
  VlxGUIDialog(const VlxGUIDialog&) = delete;
  VlxGUIDialog& operator=(const VlxGUIDialog&) = delete;

  // Sets the default elements and fonts: the toolkit's default skin.
  // Dialogs with their own skin override it.
  virtual void InitDefaultElements();
  // Deletes the controls and the built-in scroll bars; unregisters the
  // dialog from its manager.
  virtual ~VlxGUIDialog();
  // Draws the dialog: background, then every control in one sprite batch.
  // Nothing while hidden or while the manager has no state block. Returns 0.
  virtual HRESULT OnRender(float elapsedSeconds);
  // Point in window client coordinates inside (x, y, x + width, y + height).
  virtual bool ContainsPoint(POINT point);

  // --- life ---
  // Stores the manager (registering with it when `registerDialog`), binds
  // texture slot 0 to the no-texture marker, InitDefaultElements, then
  // gives both scroll bars their default elements. Returns the second
  // scroll bar's InitControl result.
  HRESULT Init(VlxGUIManager* guiManager, bool registerDialog = true);
  // Whether Init registered the dialog with its manager (until either goes).
  bool IsRegistered() const { return m_registered; }

  // --- controls ---
  // Copies the default elements of the control's type into it, then
  // OnInit. E_INVALIDARG for null; OnInit's failure; else 0.
  HRESULT InitControl(VlxGUIControl* control);
  // InitControl, append, set its dialog. For controls the application makes
  // itself; on failure the control is not added and stays the caller's.
  HRESULT AddControl(VlxGUIControl* control);
  // Creation operations: make the control, write it to `out` (when
  // given), InitControl, append, set its dialog and id, then the settings
  // of the control kind. E_OUTOFMEMORY when it cannot be made; a control
  // whose InitControl fails is deleted and *out becomes null.
  HRESULT AddStatic(int id, const char* text, int x, int y, int w, int h, bool isDefault = false,
                    VlxGUIStatic** out = nullptr);
  HRESULT AddButton(int id, const char* text, int x, int y, int w, int h, std::uint32_t hotkey = 0,
                    bool isDefault = false, VlxGUIButton** out = nullptr);
  HRESULT AddCheckBox(int id, const char* text, int x, int y, int w, int h, bool checked = false,
                      std::uint32_t hotkey = 0, bool isDefault = false, VlxGUICheckBox** out = nullptr);
  HRESULT AddRadioButton(int id, std::uint32_t group, const char* text, int x, int y, int w, int h,
                         bool checked = false, std::uint32_t hotkey = 0, bool isDefault = false,
                         VlxGUIRadioButton** out = nullptr);
  HRESULT AddComboBox(int id, int x, int y, int w, int h, std::uint32_t hotkey = 0, bool isDefault = false,
                      VlxGUIComboBox** out = nullptr);
  HRESULT AddSlider(int id, int x, int y, int w, int h, int minimum = 0, int maximum = 100, int value = 50,
                    bool isDefault = false, VlxGUISlider** out = nullptr);
  HRESULT AddEditBox(int id, const char* text, int x, int y, int w, int h, bool isDefault = false,
                     VlxGUIEditBox** out = nullptr);
  HRESULT AddListBox(int id, int x, int y, int w, int h, std::uint32_t style = 0, VlxGUIListBox** out = nullptr);
  HRESULT AddStaticColor(int id, std::uint32_t color, int x, int y, int w, int h, bool isDefault = false,
                         VlxGUIStaticColor** out = nullptr);
  HRESULT AddStaticTexture(int id, int x, int y, int w, int h, const RECT* textureRect, bool isDefault = false,
                           VlxGUIStaticTexture** out = nullptr);
  HRESULT AddProgressBar(int id, int x, int y, int w, int h, int minimum = 0, int maximum = 100, int value = 0,
                         bool isDefault = false, VlxGUIProgressBar** out = nullptr);

  // First control with the id (and the type), or null.
  VlxGUIControl* GetControl(int id);
  VlxGUIControl* GetControlOfType(int id, std::uint32_t type);
  // The control after / before `control` in its dialog, wrapping; null for
  // null or a control without dialog.
  static VlxGUIControl* GetNextControl(VlxGUIControl* control);
  static VlxGUIControl* GetPrevControl(VlxGUIControl* control);
  // Find the first match (nothing without one); clear the focus (and the
  // mouse capture); forget it as the control under the mouse; delete it
  // when `deleteControl`; take it out of the list. The built-in scroll bars
  // are never removed.
  void RemoveControlById(int id, bool deleteControl = true);
  void RemoveControl(VlxGUIControl* control, bool deleteControl = true);
  // Removes every control (but the built-in scroll bars) for which `gone`
  // is true, as RemoveControl does each, in one pass that keeps the others
  // in order: a dialog of n controls costs O(n) however many of them go.
  void RemoveControls(const std::function<bool(const VlxGUIControl*)>& gone, bool deleteControls = true);
  // Deletes every control but the built-in scroll bars.
  void RemoveAllControls();

  // Replaces the default element of (type, index) or adds it.
  // E_OUTOFMEMORY when it cannot be added; E_INVALIDARG for null.
  HRESULT SetDefaultElement(std::uint32_t controlType, std::uint32_t elementIndex, const VlxGUIElement* element);
  VlxGUIElement* GetDefaultElement(std::uint32_t controlType, std::uint32_t elementIndex);

  // --- radio groups ---
  // Unchecks every radio button of the group (each sends its own event,
  // not user-triggered).
  void ClearRadioButtonGroup(std::uint32_t group);
  VlxGUIRadioButton* GetCheckedRadioButton(std::uint32_t group);
  // 0 when none is checked.
  int GetCheckedRadioButtonId(std::uint32_t group);
  void RemoveAllComboBoxItems(int id);

  // --- events and focus ---
  void SetCallback(VlxGUIEventCallback newCallback, void* context = nullptr);
  // Calls the callback when there is one and the event was user-triggered
  // or nonUserEvents is set.
  void SendEvent(std::uint32_t event, bool userTriggered, VlxGUIControl* control);
  // Gives `control` the toolkit-wide focus unless it has it already or
  // cannot take it.
  void RequestFocus(VlxGUIControl* control);
  // The focus control loses the focus; the mouse capture is released.
  void ClearFocus();
  // The first control marked isDefault takes the focus.
  void FocusDefaultControl();
  // Every control forgets focus and hover and fades in again.
  void Refresh();
  void ClearHoverState() { mouseOverControl = nullptr; }
  // Moves the focus to the next (previous) control that can take it in a
  // dialog with keyboard input. True when it finished; false when the focus
  // belongs to another dialog or the walk gave up.
  bool OnCycleFocus(bool forward);
  // Tracks the control under `point` (content coordinates).
  void OnMouseMove(POINT point);
  // The enabled, visible control under `point` (content coordinates), last
  // first; null when none.
  VlxGUIControl* GetControlAtPoint(POINT point);
  // Routes one window message; true when it was used.
  bool MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The toolkit-wide focus control, or null.
  static VlxGUIControl* GetFocusControl() { return s_focusControl; }

  // --- appearance and resources ---
  void SetBackgroundColors(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomLeft,
                           std::uint32_t bottomRight);
  // Bind a slot (growing the table with -1 entries) to a manager node.
  // Return 0; a node that cannot be made leaves -1.
  HRESULT SetFont(std::uint32_t slot, const char* face, int height, int weight);
  HRESULT SetTexture(std::uint32_t slot, IDirect3DTexture9* texture);
  HRESULT SetTextureFromFile(std::uint32_t slot, const char* fileName);
  HRESULT SetTextureFromResource(std::uint32_t slot, const char* resource, HMODULE module);
  // The manager's node of a slot, or null.
  VlxGUIFontNode* GetFont(std::uint32_t slot);
  VlxGUITextureNode* GetTexture(std::uint32_t slot);

  // --- drawing, for the controls' Render ---
  // Rectangles are in dialog (content) coordinates. DrawSprite and
  // DrawText add the dialog's place, take off the scroll positions (unless
  // a built-in scroll bar is drawn) and move below the caption when it is
  // shown.
  // Stretches the element's texture rectangle over `rect`. 0 when nothing
  // is drawn (transparent element, empty rectangle or source); E_FAIL
  // without manager or texture.
  HRESULT DrawSprite(VlxGUIElement* element, const RECT* rect);
  // Draws `count` characters (-1: to the terminator) with the element's
  // font, format and colour; with `shadow` first in black one pixel right
  // and down. 0 when drawn or transparent; E_FAIL without manager or font.
  HRESULT DrawText(const char* text, VlxGUIElement* element, const RECT* rect, bool shadow = false,
                   int count = -1);
  // Measures the text into *rect (DT_CALCRECT). E_FAIL without manager or
  // font.
  HRESULT CalcTextRect(const char* text, VlxGUIElement* element, RECT* rect, int count = -1);
  // Fills `rect` through the effect (null: the GUI effect): one colour, or
  // with `cornerColors` four colours top-left, top-right, bottom-left,
  // bottom-right. The rectangle is cut at the dialog's top and bottom.
  HRESULT DrawRect(const RECT* rect, const std::uint32_t colors[4], bool cornerColors, _VlxEffect* effectToUse);
  // One colour over `rect`, placed and scrolled as sprites are, in the
  // sprite batch (the effect path of DrawRect outside a batch).
  HRESULT DrawSolidRect(const RECT* rect, std::uint32_t color);
  // A rectangle of content coordinates on the screen: moved by the dialog's
  // place, its scrolling (not for its built-in bars) and its caption.
  RECT ContentToScreen(const RECT& rect) const;
  // A line strip through `count` points (dialog coordinates, no scrolling)
  // in one colour. E_OUTOFMEMORY when the vertices cannot be allocated.
  HRESULT DrawPolyline(const POINT* points, int count, std::uint32_t color);
  // Four user clip planes at the dialog's edges, for sprite drawing (pixel
  // space) or for the effect-drawn background (clip space).
  void SetClipPlanes(bool clipSpace);

  // --- scrolling ---
  // Places the built-in bars along the right and bottom edges.
  void LayoutScrollBars();
  // The current scroll positions (0 while a bar is hidden).
  int GetHorizontalScroll() const;
  int GetVerticalScroll() const;

  // --- record ---
  VlxArray<VlxGUIControl*> controls;  // owned; drawn first to last, hit last to first
  VlxArray<VlxGUIElementHolder*> defaultElements;  // owned
  VlxGUIManager* manager = nullptr;  // not owned; null until Init
  VlxGUIScrollBar* verticalScrollBar = nullptr;    // owned, also in `controls`
  VlxGUIScrollBar* horizontalScrollBar = nullptr;  // owned, also in `controls`
  bool visible = true;  // a hidden dialog neither draws nor takes messages
  bool captionShown = false;  // controls lie captionHeight pixels lower
  int x = 0;  // window client pixels
  int y = 0;
  int width = 0;
  int height = 0;
  int captionHeight = 18;
  int verticalScrollBarWidth = 16;
  int horizontalScrollBarHeight = 16;
  int extraContentHeight = 0;  // added to the content extent for the scroll ranges
  int extraContentWidth = 0;
  int drawingScrollBar = 0;  // 1 while a built-in bar is drawn (no scroll offset)
  VlxArray<int> textureIndices;  // slot -> manager texture node, -1 unset
  VlxArray<int> fontIndices;     // slot -> manager font node, -1 unset
  // Tab and arrow moves between edit boxes, focus cycling, a focus that
  // stays after a button is released, and focusing a control that its hot
  // key activates.
  bool keyboardInput = false;
  bool mouseInput = true;  // mouse messages are handled only while set
  bool nonUserEvents = false;  // program-caused events reach the callback too
  VlxGUIControl* mouseOverControl = nullptr;
  // Top-left, top-right, bottom-left, bottom-right; the background quad
  // uses the top-right one.
  std::uint32_t backgroundColors[4] = {0, 0, 0, 0};
  VlxGUIEventCallback callback = nullptr;
  void* callbackContext = nullptr;
  VlxGUIElement captionElement = {};  // set by the skin; not drawn
  std::uint32_t scrollBarsOff = 0;  // non-zero: built-in bars neither updated nor hit

 protected:
  // The built-in bars' ranges and pages from the content's extent.
  void UpdateScrollBars();

 private:
  friend class VlxGUIManager;
  // Appends a control made by a creation operation (deleting it when that
  // fails) and sets its dialog and id.
  HRESULT AdoptControl(VlxGUIControl* control, int id);
  HRESULT BindSlot(VlxArray<int>* table, std::uint32_t slot, int node);
  // Notes each visible control's place on the screen, kind, state and text
  // in the control map of the tests that drive the program from outside.
  void NoteControls();
  bool IsBuiltInScrollBar(const VlxGUIControl* control) const {
    return control && (control == verticalScrollBar || control == horizontalScrollBar);
  }

  bool m_registered = false;

  static VlxGUIControl* s_focusControl;
};
