// The colour editor: its own copy of the custom pitch-test colours in the
// cells of the custom image list, edited as RGB, CMYK or on the hue strip
// and the saturation and value square, and handed to the pitch-test
// renderer only by OK.
#include <algorithm>
#include <cstdio>

#include "convert/PitchTestRender.h"
#include "model/ConvertInfo.h"
#include "ui/ColourPicking.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIColorChangeBackground1.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUICustomPitchTestImage.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/MoveImageDialog.h"

using namespace gui_controls;
using colour_picking::Cmyk;
using colour_picking::Rgb;

namespace {

// Every cell of the custom image list joins this radio group, and GetCheckedColourCell asks only
// this group, so one checked cell is the colour being edited.
constexpr int kCellGroup = 9;

// Gives 0 when the slider is missing, so loops bounded by the count then do nothing.
int SliderValue(VlxGUIDialog* d, int id) {
  VlxGUISlider* s = Slider(d, id);
  return s ? s->valueX : 0;
}

// Recomputes all four inks from the new RGB, so the cell's two notations agree; picked and typed
// RGB colours both come through here.
void SetRgb(GUICustomPitchTestImage* cell, Rgb rgb) {
  cell->red = rgb.r;
  cell->green = rgb.g;
  cell->blue = rgb.b;
  const Cmyk cmyk = colour_picking::CmykFromRgb(rgb);
  cell->cyan = cmyk.c;
  cell->magenta = cmyk.m;
  cell->yellow = cmyk.y;
  cell->black = cmyk.k;
}

// Works the other way: the inks stay as typed and only RGB is derived, so after black 100 a typed
// magenta of 255 is still 255.
void FollowCmyk(GUICustomPitchTestImage* cell) {
  const Rgb rgb = colour_picking::RgbFromCmyk({cell->cyan, cell->magenta, cell->yellow, cell->black});
  cell->red = rgb.r;
  cell->green = rgb.g;
  cell->blue = rgb.b;
}

// Control 614 is found by id and cast with dynamic_cast, giving null when it is absent or of
// another class.
GUIColorChangeBackground1* Square(VlxGUIDialog* editor) {
  return editor ? dynamic_cast<GUIColorChangeBackground1*>(editor->GetControl(614)) : nullptr;
}

}  // namespace

// Null when the list is missing, when nothing in the group is checked, or when the checked radio
// is not a colour cell.
GUICustomPitchTestImage* GUI::GetCheckedColourCell() const {
  VlxGUIRadioButton* checked = customImageList ? customImageList->GetCheckedRadioButton(kCellGroup) : nullptr;
  return dynamic_cast<GUICustomPitchTestImage*>(checked);
}

// The range is set before the value so that n is not clamped to an old range; it is at least 2 to
// 2. With three colours and a maximum of 20 the slider reads 3 in 2 to 20. The count label and the
// rows are then built before the colours are copied into them.
void GUI::PrepareCustomColours() {
  PitchTestRender* render = m_application->GetPitchTestRender();
  VlxGUISlider* count = Slider(colourEditor, 611);
  if (!render || !count) return;
  int n = 0, maximum = 0;
  render->TrimColorList(&n, &maximum);
  count->SetRange(2, std::max(2, maximum));
  count->SetValueInternal(n, n, false);
  RefreshColourCount();
  RebuildCustomImageList();
  CopyColoursToCells();
}

void GUI::RefreshColourCount() {
  char text[32];
  std::snprintf(text, sizeof text, "%d", SliderValue(colourEditor, 611));
  if (VlxGUIStatic* label = Static(colourEditor, 610)) label->SetText(text);
}

// Cells are created only when first needed and are never deleted. Rows past the count are only
// hidden, so a colour typed into a hidden cell comes back when the count rises.
void GUI::RebuildCustomImageList() {
  if (!customImageList) return;
  const int count = SliderValue(colourEditor, 611);
  for (int j = 0; j < count; ++j) {
    if (j < static_cast<int>(customImages.GetCount())) {
      customImages[j].label->SetVisible(true);
      customImages[j].cell->SetVisible(true);
      continue;
    }
    // Row j sits 18 pixels below the row before it: the third row (j = 2) is at y 46.
    const int y = 10 + 18 * j;
    char number[16];
    std::snprintf(number, sizeof number, "%d", j + 1);
    VlxGUIStatic* label = nullptr;
    if (customImageList->AddStatic(0, number, 10, y, 20, 15, false, &label) < 0 || !label) return;
    auto* cell = new GUICustomPitchTestImage(customImageList);
    // Every cell gets id 623, so that event means any cell was clicked.
    cell->id = 623;
    cell->group = kCellGroup;
    cell->SetLocation(25, y);
    cell->SetSize(30, 15);
    // On a failed add the loop ends early, leaving fewer cells than the count; later loops are
    // bounded by customImages.GetCount().
    if (customImageList->AddControl(cell) < 0) {
      delete cell;
      return;
    }
    const RECT swatch{6, 320, 7, 321}, mark{3, 331, 103, 346};
    for (std::uint32_t i = 0; i < 2; ++i)
      if (VlxGUIElement* e = cell->GetElement(i)) {
        e->SetTexture(0, i == 0 ? &swatch : &mark);
        e->textFormat = 4;
      }
    customImages.Add(CustomPitchTestImageHolder{label, cell});
  }
  // max keeps a negative count from wrapping round when it is turned unsigned.
  for (std::uint32_t j = static_cast<std::uint32_t>(std::max(count, 0)); j < customImages.GetCount(); ++j) {
    customImages[j].label->SetVisible(false);
    customImages[j].cell->SetVisible(false);
  }
  // A checked cell that is now hidden gives way to the first cell, so the boxes and sliders never
  // show an invisible colour.
  GUICustomPitchTestImage* checked = GetCheckedColourCell();
  if ((!checked || !checked->GetVisible()) && customImages.GetCount() > 0)
    customImages[0].cell->SetCheckedInternal(true, true, false);
  if ((checked = GetCheckedColourCell()) != nullptr) {
    ShowColourValues(checked, 0);
    SetSlidersFromColour(checked);
  }
}

// Stops at the shortest of the count, the cells and the renderer's colours; cells beyond that keep
// their values. RGB and CMYK are copied as stored, not recomputed.
void GUI::CopyColoursToCells() {
  PitchTestRender* render = m_application->GetPitchTestRender();
  if (!render) return;
  const auto& colours = render->GetColors();
  const int count = SliderValue(colourEditor, 611);
  for (int i = 0; i < count && i < static_cast<int>(customImages.GetCount()) &&
                  i < static_cast<int>(colours.size());
       ++i) {
    GUICustomPitchTestImage* cell = customImages[i].cell;
    const PitchTestRender::ColorElement& c = colours[i];
    cell->red = c.R, cell->green = c.G, cell->blue = c.B;
    cell->cyan = c.C, cell->magenta = c.M, cell->yellow = c.Y, cell->black = c.K;
  }
  if (GUICustomPitchTestImage* checked = GetCheckedColourCell()) {
    ShowColourValues(checked, 0);
    SetSlidersFromColour(checked);
  }
}

// The renderer's list is resized to the count with all-zero entries and then overwritten from the
// cells; an entry without a cell stays zero.
void GUI::ApplyCustomColours() {
  PitchTestRender* render = m_application->GetPitchTestRender();
  if (!render) return;
  const int count = std::max(0, SliderValue(colourEditor, 611));
  auto& colours = render->GetColors();
  colours.resize(static_cast<std::size_t>(count), PitchTestRender::ColorElement{0, 0, 0, 0, 0, 0, 0});
  for (int k = 0; k < count && k < static_cast<int>(customImages.GetCount()); ++k) {
    const GUICustomPitchTestImage* cell = customImages[k].cell;
    colours[k] = {cell->red, cell->green, cell->blue, cell->cyan, cell->magenta, cell->yellow, cell->black};
  }
  render->SetColorsChanged();
}

// part 0 writes every box, 1 only the inks, 2 only RGB. An edit in one notation therefore
// refreshes the other without rewriting the boxes being typed in. Inks show as truncated percent:
// 128 gives 50.
void GUI::ShowColourValues(GUICustomPitchTestImage* cell, int part) {
  if (!cell) return;
  char text[16];
  auto put = [this, &text](int id, int value) {
    std::snprintf(text, sizeof text, "%d", value);
    SetEditText(colourEditor, id, text);
  };
  auto percent = [](std::uint8_t ink) { return static_cast<int>(static_cast<float>(ink) / 255.0f * 100.0f); };
  if (part == 0 || part == 2) {
    put(616, cell->red);
    put(617, cell->green);
    put(618, cell->blue);
  }
  if (part == 0 || part == 1) {
    put(619, percent(cell->cyan));
    put(620, percent(cell->magenta));
    put(621, percent(cell->yellow));
    put(622, percent(cell->black));
  }
}

// Black when the hue slider is missing; the hue comes from the slider's vertical position.
std::uint32_t GUI::GetHueColour() const {
  VlxGUISlider* hue = Slider(colourEditor, 613);
  if (!hue) return 0xFF000000u;
  return colour_picking::HueColour(hue->valueY, hue->maximumY);
}

// Reads the square's position together with the hue colour the square shows right now.
std::uint32_t GUI::GetPickedColour() const {
  VlxGUISlider* square = Slider(colourEditor, 615);
  GUIColorChangeBackground1* background = Square(colourEditor);
  if (!square || !background) return 0xFF000000u;
  return colour_picking::PickedColour(square->valueX, square->valueY, square->maximumX, background->GetColor());
}

// The hue goes first, so the square's corner colour is updated before the square's own position is
// set.
void GUI::SetSlidersFromColour(GUICustomPitchTestImage* cell) {
  VlxGUISlider* hue = Slider(colourEditor, 613);
  VlxGUISlider* square = Slider(colourEditor, 615);
  if (!cell || !hue || !square) return;
  const colour_picking::SliderPositions p =
      colour_picking::SlidersFromColour({cell->red, cell->green, cell->blue}, hue->maximumY, square->maximumX);
  hue->SetValueInternal(p.hue, p.hue, false);
  if (GUIColorChangeBackground1* background = Square(colourEditor)) background->SetColor(GetHueColour());
  square->SetValueInternal(p.x, p.y, false);
}

void GUI::OnColourEditorEvent(int id) {
  // Only ids 608 to 623 belong to the editor. Both 608 and 609 close it, but only 609 hands the
  // colours over, so 608 leaves the renderer as it was.
  if (id < 608 || id > 623 || !colourEditor) return;
  if (id == 608 || id == 609) {
    colourEditor->visible = false;
    if (id == 609) ApplyCustomColours();
    return;
  }
  if (id == 611) {
    RefreshColourCount();
    RebuildCustomImageList();
    return;
  }
  // The remaining ids edit the checked cell and need one.
  GUICustomPitchTestImage* cell = GetCheckedColourCell();
  if (!cell) return;
  switch (id) {
    // The square takes the new hue first; the fall-through then reads the picked colour with that
    // hue.
    case 613:
      if (GUIColorChangeBackground1* background = Square(colourEditor)) background->SetColor(GetHueColour());
      [[fallthrough]];
    case 615: {
      const std::uint32_t c = GetPickedColour();
      SetRgb(cell, {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                    static_cast<std::uint8_t>(c)});
      ShowColourValues(cell, 0);
      break;
    }
    case 616:
    case 617:
    case 618: {
      // Text that is not a number reads as 0, and "999" is clamped to 255.
      const int v = std::clamp(static_cast<int>(ReadInteger(EditText(colourEditor, id))), 0, 255);
      Rgb rgb{cell->red, cell->green, cell->blue};
      (id == 616 ? rgb.r : id == 617 ? rgb.g : rgb.b) = static_cast<std::uint8_t>(v);
      SetRgb(cell, rgb);
      ShowColourValues(cell, 1);
      SetSlidersFromColour(cell);
      break;
    }
    case 619:
    case 620:
    case 621:
    case 622: {
      const int percent = std::clamp(static_cast<int>(ReadInteger(EditText(colourEditor, id))), 0, 100);
      // Percent becomes ink by truncation: 50 gives 127.
      const auto ink = static_cast<std::uint8_t>(static_cast<float>(percent) / 100.0f * 255.0f);
      (id == 619 ? cell->cyan : id == 620 ? cell->magenta : id == 621 ? cell->yellow : cell->black) = ink;
      FollowCmyk(cell);
      ShowColourValues(cell, 2);
      SetSlidersFromColour(cell);
      break;
    }
    // Clicking any cell loads its values into the boxes and sliders.
    case 623:
      ShowColourValues(cell, 0);
      SetSlidersFromColour(cell);
      break;
    default:
      break;
  }
}
