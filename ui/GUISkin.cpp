/*
 * Sets the default look of every control kind in a dialog, and restyles a single control on
 * request. InstallGUISkin loads three fonts and the caption element, then installs one default
 * element for each row of a constant table. Each row gives a texture rectangle, texture and text
 * colours for every state, and a text format. ApplyGUILook replaces elements 0 and 1 of one
 * control with a chosen CatalogueLook, and leaves the control as it is for Default and
 * SectionMark. Both paths build elements through MakeElement.
 */
#include "ui/GUISkin.h"

#include <cstddef>

#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIControl.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIProgressBar.h"

namespace {

constexpr std::uint32_t W = 0xFFFFFFFFu;
constexpr std::uint32_t T = kTextColor;
constexpr std::uint32_t kBlack = 0xFF000000u;

// Six state colours: normal, disabled, hidden, focus, mouse-over, pressed.
struct States {
  // One colour per state, indexed by the state constants defined below.
  std::uint32_t c[VLX_GUI_STATE_COUNT];
};
// One colour with the usual disabled colour and hidden 0; exceptions by
// state afterwards.
constexpr States Colors(std::uint32_t normal, std::uint32_t disabled = 0xC8808080u) {
  // Colors(W), for example, gives W for normal, focus, mouse-over and pressed, 0xC8808080 for
  // disabled, and 0 for hidden.
  return {{normal, disabled, 0, normal, normal, normal}};
}
// Returns a changed copy, so calls nest. With(Colors(W), M, kBlack) differs from Colors(W) only at
// mouse-over.
constexpr States With(States s, std::uint32_t state, std::uint32_t color) {
  s.c[state] = color;
  return s;
}

// Type and index choose which default element SetDefaultElement replaces. Format is passed to
// SetFont along with the normal text colour.
struct SkinRow {
  std::uint32_t type;
  std::uint32_t index;
  RECT rect;  // all zero: no texture rectangle
  States texture;
  States text;
  std::uint32_t format;
};

constexpr std::uint32_t N = VLX_GUI_STATE_NORMAL, D = VLX_GUI_STATE_DISABLED, F = VLX_GUI_STATE_FOCUS,
                        M = VLX_GUI_STATE_MOUSEOVER, P = VLX_GUI_STATE_PRESSED;

// Button text is white except under the mouse, where it turns black. The swatch looks reuse this.
constexpr States kButtonText = With(Colors(W), M, kBlack);
constexpr States kBoxText = Colors(T, 0xC8C8C8C8u);
constexpr States kRadioText = Colors(T, 0xFF969696u);
constexpr States kBlackText = Colors(kBlack);

// The default element of every control kind and element index.
constexpr SkinRow kSkin[] = {
    {VLX_GUI_STATIC, 0, {0, 0, 0, 0}, Colors(W), Colors(T, 0xC8C8C8C8u), 4},
    {VLX_GUI_BUTTON, 0, {31, 6, 59, 34}, With(Colors(W), P, 0xC8FFFFFFu), kButtonText, 5},
    {VLX_GUI_BUTTON, 1, {136, 0, 252, 54},
     With(With(With(Colors(0x00FFFFFFu), F, 0x1EFFFFFFu), M, 0xA0FFFFFFu), P, 0x3C000000u), kButtonText, 5},
    {VLX_GUI_CHECKBOX, 0, {0, 40, 25, 65}, Colors(W), kBoxText, 4},
    {VLX_GUI_CHECKBOX, 1, {30, 40, 55, 65}, Colors(W), kBoxText, 4},
    // Radios have pictures of their own: round, with a dot.
    {VLX_GUI_RADIOBUTTON, 0, {0, 460, 25, 485}, With(Colors(T), M, W), kRadioText, 4},
    {VLX_GUI_RADIOBUTTON, 1, {30, 460, 55, 485}, Colors(W), kRadioText, 4},
    {VLX_GUI_COMBOBOX, 0, {10, 10, 15, 15}, Colors(W, 0x96C8C8C8u), Colors(kBlack, 0xC8000000u), 5},
    {VLX_GUI_COMBOBOX, 1, {90, 80, 115, 105}, With(Colors(W, 0x46FFFFFFu), F, 0xC8FFFFFFu),
     Colors(kBlack, 0xC8000000u), 5},
    {VLX_GUI_COMBOBOX, 2, {10, 10, 15, 15}, Colors(W), kBlackText, 0},
    {VLX_GUI_COMBOBOX, 3, {30, 10, 35, 15}, Colors(W), Colors(W), 0},
    {VLX_GUI_SLIDER, 0, {0, 160, 150, 172}, Colors(W, 0x46FFFFFFu), Colors(W), 0},
    {VLX_GUI_SLIDER, 1, {105, 40, 115, 50}, Colors(W), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 0, {90, 40, 100, 50}, Colors(W, 0xFFC8C8C8u), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 1, {115, 80, 140, 105}, Colors(W, 0xFFC8C8C8u), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 2, {90, 80, 115, 105}, Colors(W, 0xFFC8C8C8u), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 3, {105, 40, 115, 50}, Colors(W), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 4, {90, 40, 100, 50}, Colors(W, 0xFFC8C8C8u), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 5, {90, 55, 115, 80}, Colors(W, 0xFFC8C8C8u), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 6, {115, 55, 140, 80}, Colors(W, 0xFFC8C8C8u), Colors(W), 0},
    {VLX_GUI_SCROLLBAR, 7, {105, 40, 115, 50}, Colors(W), Colors(W), 0},
    {VLX_GUI_EDITBOX, 0, {10, 10, 15, 15}, Colors(W, 0x96C8C8C8u), kBlackText, 0},
    {VLX_GUI_EDITBOX, 1, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 2, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 3, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 4, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 5, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 6, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 7, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX, 8, {0, 0, 0, 0}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 0, {14, 90, 241, 113}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 1, {8, 82, 14, 90}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 2, {14, 82, 241, 90}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 3, {241, 82, 246, 90}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 4, {8, 90, 14, 113}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 5, {241, 90, 246, 113}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 6, {8, 113, 14, 121}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 7, {14, 113, 241, 121}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 8, {241, 113, 246, 121}, Colors(W), kBlackText, 0},
    {VLX_GUI_EDITBOX_SECOND, 9, {0, 0, 136, 54}, Colors(W), kBlackText, 5},
    {VLX_GUI_LISTBOX, 0, {65, 40, 75, 50}, Colors(W), kBlackText, 0},
    {VLX_GUI_LISTBOX, 1, {65, 56, 75, 64}, Colors(W), Colors(W), 0},
};

// An all-zero rectangle counts as none, so MakeElement passes a null texture rectangle for it.
bool HasRect(const RECT& r) { return r.left || r.top || r.right || r.bottom; }

// SetTexture and SetFont receive the normal-state colour. The loop then writes every state's
// texture and text colour from the tables, so all states match the row.
VlxGUIElement MakeElement(const RECT& rect, bool withRect, const States& texture, const States& text,
                          std::uint32_t format, std::uint32_t font = 0) {
  VlxGUIElement e{};
  e.SetTexture(0, withRect ? &rect : nullptr, texture.c[N]);
  e.SetFont(font, text.c[N], format);
  for (std::uint32_t s = 0; s < VLX_GUI_STATE_COUNT; ++s) {
    e.textureColor.states[s] = texture.c[s];
    e.fontColor.states[s] = text.c[s];
  }
  return e;
}

// Replaces element `index` of the control.
void Set(VlxGUIControl* c, std::uint32_t index, const RECT& rect, bool withRect, const States& texture,
         const States& text, std::uint32_t format, std::uint32_t font = 0) {
  const VlxGUIElement e = MakeElement(rect, withRect, texture, text, format, font);
  c->SetElement(index, &e);
}

}  // namespace

void InstallGUISkin(VlxGUIDialog* dialog) {
  // Font slots 0 to 2. Rows use slot 0, and only the PanelHeader look asks for slot 1.
  dialog->SetFont(0, "Arial", 14, 400);
  dialog->SetFont(1, "Arial", 18, 700);
  dialog->SetFont(2, "Arial", 12, 400);
  const RECT caption{17, 269, 241, 287};
  dialog->captionElement = VlxGUIElement{};
  dialog->captionElement.SetTexture(0, &caption, W);
  dialog->captionElement.SetFont(0, W, 4);
  // Both colour blends start in the normal state, so the caption does not begin in another state's
  // colour.
  dialog->captionElement.textureColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  dialog->captionElement.fontColor.SetCurrent(VLX_GUI_STATE_NORMAL);
  for (const SkinRow& row : kSkin) {
    const VlxGUIElement e = MakeElement(row.rect, HasRect(row.rect), row.texture, row.text, row.format);
    dialog->SetDefaultElement(row.type, row.index, &e);
  }
}

// Overwrites elements 0 and 1 of the control with the chosen look. Some looks also change a
// setting that only check boxes or buttons have.
void ApplyGUILook(VlxGUIControl* control, CatalogueLook look) {
  using L = CatalogueLook;
  const RECT none{0, 0, 0, 0};
  switch (look) {
    case L::Default:
      return;
    case L::Bullet: {
      const RECT r{0, 125, 25, 150};
      Set(control, 0, r, true, Colors(W), Colors(W), 4);
      Set(control, 1, r, true, Colors(W), Colors(W), 4);
      return;
    }
    case L::SquareCheck:
      Set(control, 0, {0, 70, 25, 95}, true, Colors(W), Colors(W), 4);
      Set(control, 1, {30, 70, 55, 95}, true, Colors(W), Colors(W), 4);
      return;
    case L::HeaderCheck:
      Set(control, 0, {0, 100, 25, 125}, true, Colors(W), Colors(W), 4);
      Set(control, 1, {30, 100, 55, 125}, true, Colors(W), Colors(W), 4);
      // The static cast requires the control to be a check box; HeaderCheck must not be applied to
      // any other kind.
      static_cast<VlxGUICheckBox*>(control)->SetHideBoxWhenChecked(1);
      return;
    case L::SwatchCheck:
      Set(control, 0, {68, 182, 90, 204}, true, Colors(W, 0xC8C8C8C8u), Colors(W), 4);
      Set(control, 1, {103, 182, 125, 204}, true, Colors(W, 0xC8C8C8C8u), Colors(W), 4);
      return;
    case L::Swatch0:
    case L::Swatch1:
    case L::Swatch2: {
      // The index selects a 29-pixel cell of one strip. Swatch1 uses {29, 240, 58, 265}.
      const int i = look == L::Swatch0 ? 0 : look == L::Swatch1 ? 1 : 2;
      const RECT r{29 * i, 240, 29 * i + 29, 265};
      const States tex = With(Colors(W), P, 0xC8FFFFFFu);
      Set(control, 0, r, true, tex, kButtonText, 5);
      Set(control, 1, r, true, tex, kButtonText, 5);
      return;
    }
    case L::ProgressLook:
      Set(control, 0, {65, 40, 75, 50}, true, Colors(W), Colors(0xFF021A60u), 5);
      Set(control, 1, {65, 56, 75, 64}, true, Colors(W), Colors(0xFFF7F4E3u), 5);
      return;
    case L::MenuRow: {
      const States text = With(Colors(T), M, kTextHoverColor);
      Set(control, 0, none, false, Colors(W), text, 4);
      // Element 1 is colour 0 in every state except disabled, which keeps the default disabled
      // colour.
      Set(control, 1, none, false, Colors(0), text, 4);
      return;
    }
    case L::DialogButton: {
      Set(control, 0, none, false, Colors(W), Colors(T), 5);
      Set(control, 1, none, false, Colors(0), Colors(T), 5);
      // Requires a button. Setting shiftOnPress to 0 suggests the button's text does not shift
      // while it is pressed.
      static_cast<VlxGUIButton*>(control)->shiftOnPress = 0;
      return;
    }
    case L::NoTexture:
      Set(control, 0, none, false, Colors(W), kButtonText, 5);
      Set(control, 1, none, false, Colors(0), kButtonText, 5);
      return;
    case L::PanelHeader: {
      const RECT r{68, 3, 97, 32};
      const States tex = With(Colors(0xFFF8F4E5u), P, kTextHoverColor);
      const States text = With(Colors(0xFFEDFAE6u), M, kTextHoverColor);
      Set(control, 0, r, true, tex, text, 4, 1);
      Set(control, 1, r, true, tex, text, 4, 1);
      // Requires a button. Font slot 1 and a 15-pixel text offset clear the 29-pixel icon drawn
      // from {68, 3, 97, 32}.
      static_cast<VlxGUIButton*>(control)->SetTextOffset(15, 0);
      return;
    }
    case L::SectionMark:
      return;  // the rectangle comes with the static texture itself
  }
}
