// The toolkit's default skin: the elements every new control of a dialog
// starts with, keyed by control type and element index. Every element uses
// font slot 0 and texture slot 0 (the skin texture).
#include <initializer_list>

#include "platform/win32/TextFormat.h"
#include "render/VlxGUIDialog.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kFormatCentred = DT_CENTER | DT_VCENTER;  // 5
constexpr std::uint32_t kFormatLeftCentred = DT_LEFT | DT_VCENTER;  // 4
constexpr std::uint32_t kFormatTopLeft = DT_LEFT | DT_TOP;  // 0

// One row of the skin table: texture rectangle (or none), base texture
// colour with single-state overrides, and optionally a new font.
struct StateColor {
  std::uint32_t state;
  std::uint32_t color;
};

class SkinBuilder {
 public:
  explicit SkinBuilder(VlxGUIDialog* dialog) : m_dialog(dialog) { m_element = VlxGUIElement{}; }

  // A new font colour (normal, focus, mouse-over, pressed = color) and
  // format; later rows keep it until the next call.
  SkinBuilder& Font(std::uint32_t color, std::uint32_t format, std::initializer_list<StateColor> overrides = {}) {
    m_element.SetFont(0, color, format);
    for (const StateColor& o : overrides) m_element.fontColor.states[o.state] = o.color;
    return *this;
  }
  // Stores (type, index) with this texture rectangle and colour.
  SkinBuilder& Texture(std::uint32_t type, std::uint32_t index, RECT rect, std::uint32_t color = kWhite,
                       std::initializer_list<StateColor> overrides = {}) {
    m_element.SetTexture(0, &rect, color);
    for (const StateColor& o : overrides) m_element.textureColor.states[o.state] = o.color;
    m_dialog->SetDefaultElement(type, index, &m_element);
    return *this;
  }
  // Stores (type, index) with no texture rectangle.
  SkinBuilder& NoTexture(std::uint32_t type, std::uint32_t index) {
    m_element.SetTexture(0, nullptr, kWhite);
    m_dialog->SetDefaultElement(type, index, &m_element);
    return *this;
  }

 private:
  VlxGUIDialog* m_dialog;
  VlxGUIElement m_element;
};

}  // namespace

void VlxGUIDialog::InitDefaultElements() {
  SetFont(0, "Arial", 14, FW_NORMAL);

  captionElement = VlxGUIElement{};
  const RECT captionRect{17, 269, 241, 287};
  captionElement.SetTexture(0, &captionRect, kWhite);
  captionElement.SetFont(0, kWhite, kFormatLeftCentred);
  captionElement.textureColor.Blend(VLX_GUI_STATE_NORMAL, 10.0f, 0.7f);
  captionElement.fontColor.Blend(VLX_GUI_STATE_NORMAL, 10.0f, 0.7f);

  constexpr std::uint32_t N = VLX_GUI_STATE_NORMAL, D = VLX_GUI_STATE_DISABLED, F = VLX_GUI_STATE_FOCUS,
                          M = VLX_GUI_STATE_MOUSEOVER, P = VLX_GUI_STATE_PRESSED;
  SkinBuilder skin(this);

  skin.Font(kWhite, kFormatCentred, {{D, 0xC8C8C8C8u}}).NoTexture(VLX_GUI_STATIC, 0);

  skin.Font(kWhite, kFormatCentred, {{M, kBlack}})
      .Texture(VLX_GUI_BUTTON, 0, {0, 0, 136, 54}, kWhite, {{N, 0x96FFFFFFu}, {P, 0xC8FFFFFFu}})
      .Texture(VLX_GUI_BUTTON, 1, {136, 0, 252, 54}, 0x00FFFFFFu,
               {{F, 0x1EFFFFFFu}, {M, 0xA0FFFFFFu}, {P, 0x3C000000u}});

  skin.Font(kWhite, kFormatLeftCentred, {{D, 0xC8C8C8C8u}})
      .Texture(VLX_GUI_CHECKBOX, 0, {0, 54, 27, 81}, kWhite, {{N, 0x96FFFFFFu}, {F, 0xC8FFFFFFu}, {P, kWhite}})
      .Texture(VLX_GUI_CHECKBOX, 1, {27, 54, 54, 81});

  skin.Font(kWhite, kFormatLeftCentred, {{D, 0xC8C8C8C8u}})
      .Texture(VLX_GUI_RADIOBUTTON, 0, {54, 54, 81, 81}, kWhite, {{N, 0x96FFFFFFu}, {F, 0xC8FFFFFFu}, {P, kWhite}})
      .Texture(VLX_GUI_RADIOBUTTON, 1, {81, 54, 108, 81});

  skin.Font(kWhite, kFormatCentred, {{D, 0xC8C8C8C8u}, {M, kBlack}, {P, kBlack}})
      .Texture(VLX_GUI_COMBOBOX, 0, {7, 81, 247, 123}, kWhite,
               {{N, 0x96C8C8C8u}, {D, 0x46C8C8C8u}, {F, 0xAAE6E6E6u}})
      .Texture(VLX_GUI_COMBOBOX, 1, {98, 189, 151, 238}, kWhite,
               {{N, 0x96FFFFFFu}, {D, 0x46FFFFFFu}, {F, 0xC8FFFFFFu}, {P, 0xFF969696u}});
  skin.Font(kBlack, kFormatTopLeft).Texture(VLX_GUI_COMBOBOX, 2, {13, 123, 241, 160});
  skin.Font(kWhite, kFormatTopLeft).Texture(VLX_GUI_COMBOBOX, 3, {12, 163, 239, 183});

  // The slider and scroll bar keep the last font (white, top left).
  skin.Texture(VLX_GUI_SLIDER, 0, {1, 187, 93, 228}, kWhite, {{N, 0x96FFFFFFu}, {D, 0x46FFFFFFu}, {F, 0xC8FFFFFFu}})
      .Texture(VLX_GUI_SLIDER, 1, {151, 193, 192, 234});
  skin.Texture(VLX_GUI_SCROLLBAR, 0, {196, 212, 218, 223}, kWhite, {{D, 0xFFC8C8C8u}})
      .Texture(VLX_GUI_SCROLLBAR, 1, {196, 192, 218, 212}, kWhite, {{D, 0xFFC8C8C8u}})
      .Texture(VLX_GUI_SCROLLBAR, 2, {196, 223, 218, 244}, kWhite, {{D, 0xFFC8C8C8u}})
      .Texture(VLX_GUI_SCROLLBAR, 3, {220, 192, 238, 234});

  // Edit boxes: the inner area, then the eight border pieces clockwise from
  // the top-left corner as the edit box lays them out.
  const RECT editRects[9] = {{14, 90, 241, 113}, {8, 82, 14, 90},    {14, 82, 241, 90},
                             {241, 82, 246, 90}, {8, 90, 14, 113},   {241, 90, 246, 113},
                             {8, 113, 14, 121},  {14, 113, 241, 121}, {241, 113, 246, 121}};
  skin.Font(kBlack, kFormatTopLeft).Texture(VLX_GUI_EDITBOX, 0, editRects[0], kWhite, {{D, 0xFFC8C8C8u}});
  for (std::uint32_t i = 1; i < 9; ++i) skin.Texture(VLX_GUI_EDITBOX, i, editRects[i]);
  skin.Font(kBlack, kFormatTopLeft);
  for (std::uint32_t i = 0; i < 9; ++i) skin.Texture(VLX_GUI_EDITBOX_SECOND, i, editRects[i]);
  skin.Font(kBlack, kFormatCentred).Texture(VLX_GUI_EDITBOX_SECOND, 9, {0, 0, 136, 54});

  skin.Font(kBlack, kFormatTopLeft).Texture(VLX_GUI_LISTBOX, 0, {13, 123, 241, 160});
  skin.Font(kWhite, kFormatTopLeft).Texture(VLX_GUI_LISTBOX, 1, {16, 166, 240, 183});
}
