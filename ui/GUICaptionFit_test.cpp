// Every caption of the panels and dialogs, in every language of the
// program's language file, fits its place: it ends before the next control
// of its row and inside its dialog, measured with the font that draws it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/VlxStringTable.h"
#include "render/RenderTestSupport.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/GUITestSupport.h"
#include "ui/MoveImageDialog.h"

namespace {

constexpr std::uint32_t kFormatCentreOrRight = 1 | 2;

struct Caption {
  std::string text;
  RECT rect;  // where it is drawn, measured
};

// The captions of `dialog` that start at their left edge.
std::vector<std::pair<VlxGUIControl*, Caption>> Captions(VlxGUIDialog* dialog) {
  std::vector<std::pair<VlxGUIControl*, Caption>> out;
  for (std::uint32_t i = 0; i < dialog->controls.GetCount(); ++i) {
    VlxGUIControl* c = dialog->controls[i];
    VlxGUIElement* element = c->GetElement(0);
    if (!element || (element->textFormat & kFormatCentreOrRight)) continue;
    std::string text;
    int left = c->boundingBox.left;
    if (c->type == VLX_GUI_STATIC) {
      char buffer[1024] = {};
      static_cast<VlxGUIStatic*>(c)->GetTextCopy(buffer, sizeof buffer);
      text = buffer;
    } else if (c->type == VLX_GUI_CHECKBOX || c->type == VLX_GUI_RADIOBUTTON) {
      text = c->caption;
      left = static_cast<VlxGUICheckBox*>(c)->textRect.left;
      element = c->GetElement(0);
    }
    if (text.empty()) continue;
    RECT measured{0, 0, 0, 0};
    if (dialog->CalcTextRect(text.c_str(), element, &measured) != 0) continue;
    out.push_back({c, {text, {left, c->boundingBox.top, left + (measured.right - measured.left), c->boundingBox.bottom}}});
  }
  return out;
}

// What a caption must not run into: the controls a user clicks or types
// in, by their visible part.
bool IsObstacle(VlxGUIControl* c, RECT* rect) {
  switch (c->type) {
    case VLX_GUI_CHECKBOX:
    case VLX_GUI_RADIOBUTTON:
      *rect = static_cast<VlxGUICheckBox*>(c)->buttonRect;
      return true;
    case VLX_GUI_BUTTON:
    case VLX_GUI_COMBOBOX:
    case VLX_GUI_SLIDER:
    case VLX_GUI_EDITBOX:
    case VLX_GUI_EDITBOX_SECOND:
      *rect = c->boundingBox;
      return true;
    default:
      return false;
  }
}

// The whole GUI built with the program's language file in the language of
// the test's parameter.
class CaptionFit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string bin = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/bin/";
    ASSERT_TRUE(texts.Load((bin + "Languages.lng").c_str()));
    ASSERT_TRUE(texts.SelectLanguage(GetParam()));
    video = render_test::MakeVideo(1280, 1024);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<gui_test::TestApplication>(video, gui_test::TextureSource::Asset);
    built = std::make_unique<GUI>(app.get(), video, nullptr);
    ASSERT_EQ(built->Init(), 0);
  }
  void TearDown() override {
    built.reset();
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  VlxStringTable texts;
  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<gui_test::TestApplication> app;
  std::unique_ptr<GUI> built;
};

TEST_P(CaptionFit, EveryCaptionEndsBeforeTheNextControlOfItsRowAndInsideItsDialog) {
  {
    GUI& gui = *built;
    VlxGUIDialog* dialogs[64];
    const int count = gui.GetDialogs(dialogs, 64);
    for (int d = 0; d < count; ++d) {
      VlxGUIDialog* dialog = dialogs[d];
      // The top bar's headers and the lists' rows are laid out by their
      // own code.
      if (dialog == gui.topBar || dialog == gui.bottomBar || dialog == gui.layerList || dialog == gui.surfaceList ||
          dialog == gui.customImageList || dialog == static_cast<VlxGUIDialog*>(gui.informationMessage) || dialog == gui.rightClickMenu)
        continue;
      for (const auto& [control, caption] : Captions(dialog)) {
        const RECT& r = caption.rect;
        EXPECT_LE(r.right, dialog->width) << GetParam() << ": \"" << caption.text << "\" (control " << control->id
                                          << ") leaves its dialog";
        // Text is cut at its control's box.
        EXPECT_LE(r.right, control->boundingBox.right)
            << GetParam() << ": \"" << caption.text << "\" (control " << control->id << ", " << r.left << ".."
            << r.right << ") is cut at " << control->boundingBox.right;
        for (std::uint32_t i = 0; i < dialog->controls.GetCount(); ++i) {
          VlxGUIControl* other = dialog->controls[i];
          RECT o{};
          if (other == control || !IsObstacle(other, &o)) continue;
          const int middle = (o.top + o.bottom) / 2;
          const bool sameRow = middle >= r.top && middle < r.bottom;
          const bool runsInto = o.left > r.left && o.left < r.right;
          EXPECT_FALSE(sameRow && runsInto)
              << GetParam() << ": \"" << caption.text << "\" (control " << control->id << ", " << r.left << ".."
              << r.right << ") runs into control " << other->id << " at x " << o.left;
        }
      }
    }
  }
}

// The layer list and the surface strip hang over the right part of the
// images panel; the panel's captions beside them must end where they begin.
TEST_P(CaptionFit, ImagesPanelCaptionsEndBeforeTheLists) {
  {
    GUI& gui = *built;
    struct Band {
      int top, bottom, left;
    } bands[] = {{gui.layerListY, gui.layerListY + gui.layerListMaxHeight, 370 - gui.layerListWidth},
                 {gui.surfaceListY, gui.surfaceListY + gui.surfaceListMaxHeight, 370 - gui.surfaceListWidth}};
    for (const auto& [control, caption] : Captions(gui.imagesPanel))
      for (const Band& band : bands) {
        const RECT& r = caption.rect;
        if (r.bottom <= band.top || r.top >= band.bottom) continue;
        EXPECT_LE(r.right, band.left) << GetParam() << ": \"" << caption.text << "\" (control " << control->id
                                      << ", " << r.left << ".." << r.right << ") runs under the list at x "
                                      << band.left;
      }
  }
}

// The print panel's image count, drawn right-aligned, with two-digit
// numbers: it stays inside its box and clear of the slider and the box of
// its row.
TEST_P(CaptionFit, ThePrintPanelsImageCountStaysClearOfItsRow) {
  GUI& gui = *built;
  VlxGUIDialog* panel = gui.printPanel;
  auto* label = static_cast<VlxGUIStatic*>(panel->GetControlOfType(412, VLX_GUI_STATIC));
  ASSERT_NE(label, nullptr);
  char text[512];
  std::snprintf(text, sizeof text, GetStringTable()->Find("gui_print_selectable_text_format"), 99, 99);
  RECT measured{0, 0, 0, 0};
  ASSERT_EQ(panel->CalcTextRect(text, label->GetElement(0), &measured), 0);
  const RECT& box = label->boundingBox;
  const int left = box.right - (measured.right - measured.left);
  EXPECT_GE(left, box.left) << GetParam() << ": \"" << text << "\" is wider than its box";
  for (std::uint32_t i = 0; i < panel->controls.GetCount(); ++i) {
    VlxGUIControl* other = panel->controls[i];
    RECT o{};
    if (other == label || !IsObstacle(other, &o)) continue;
    const int middle = (o.top + o.bottom) / 2;
    if (middle < box.top || middle >= box.bottom) continue;
    EXPECT_FALSE(o.right > left && o.left < box.right)
        << GetParam() << ": \"" << text << "\" (" << left << ".." << box.right << ") covers control " << other->id;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFit, ::testing::Values("English", "Russian"));

}  // namespace
