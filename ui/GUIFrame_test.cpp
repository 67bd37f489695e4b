// The GUI's per-frame work on the panels: the print panel follows the
// result lists and the print queue, the print-type list keeps one entry
// per printable output, and the top bar's captions and the hanging panels
// are placed where they belong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "convert/ResultFile.h"
#include "framework/VlxStringTable.h"
#include "model/History.h"
#include "render/VlxGUIStatic.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIPanelsTestSupport.h"
#include "ui/ResizebleWindowManager.h"

namespace {

using gui_test::PanelsFixture;
using gui_test::PrintImageDouble;

class FrameTest : public PanelsFixture {
 public:
  void SetUp() override {
    PanelsFixture::SetUp();
    // The program's own English texts, so that formatted texts can be read.
    const std::string bin = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/bin/";
    english = std::make_unique<VlxStringTable>();
    ASSERT_TRUE(english->Load((bin + "Languages.lng").c_str()));
    ASSERT_TRUE(english->SelectLanguage("English"));
  }
  void TearDown() override {
    english.reset();
    PanelsFixture::TearDown();
  }

  // A result list of `count` images for output type `type`.
  void Results(std::uint32_t type, int count) {
    auto list = std::make_unique<ResultFile>(&model().PageOffsets[type]);
    for (int i = 0; i < count; ++i) {
      const std::string path = dir.File("result" + std::to_string(type) + "_" + std::to_string(i) + ".tif");
      list->AddImage(nullptr, nullptr, path.c_str(), "result", 0, 600, 300, 300, 300, 512, 512, 2, 40.0, 1);
    }
    model().SetResultFile(type, std::move(list));
  }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) gui->OnFrameRender();
  }
  std::string TextOf(VlxGUIDialog* d, int id) {
    char text[1024] = {};
    static_cast<VlxGUIStatic*>(d->GetControlOfType(id, VLX_GUI_STATIC))->GetTextCopy(text, sizeof text);
    return text;
  }
  bool Visible(VlxGUIDialog* d, int id) { return d->GetControl(id)->GetVisible(); }
  VlxGUIComboBox* PrintTypes() { return Combo(gui->printPanel, 406); }

  std::unique_ptr<VlxStringTable> english;
  PrintImageDouble image;
};

TEST_F(FrameTest, PrintTypesKeepOneEntryPerOutputAndStartAtTheFirstImage) {
  Results(0, 3);
  Results(1, 1);
  VlxGUISlider* slider = gui_controls::Slider(gui->printPanel, 411);
  // Each generation records its step and then adds its output's entry,
  // which joins that step.
  auto generated = [&](std::int32_t type) {
    history().AddGroup(std::make_unique<HistoryGroup>(), 0);
    gui->AddPrintType(type);
  };
  generated(0);
  EXPECT_EQ(gui->GetSelectedPrintType(), 0);
  int lo = -1, hi = -1;
  slider->GetRange(&lo, &hi);
  EXPECT_EQ(hi, 2) << "one slider position per image";
  slider->SetValueInternal(2, 0, false);
  generated(1);
  EXPECT_EQ(gui->GetSelectedPrintType(), 1);
  EXPECT_EQ(slider->valueX, 0);
  generated(0);
  ASSERT_EQ(PrintTypes()->items.GetCount(), 2u) << "the same output keeps its one entry";
  EXPECT_STREQ(PrintTypes()->items[1]->text, english->Find("gui_print_type_anagliph"));
  EXPECT_EQ(gui->GetSelectedPrintType(), 0);
  // Outputs that cannot be printed only move the slider back.
  slider->SetValueInternal(1, 0, false);
  gui->AddPrintType(2);
  gui->AddPrintType(6);
  EXPECT_EQ(PrintTypes()->items.GetCount(), 2u);
  EXPECT_EQ(slider->valueX, 0);
  // Undoing a generation's step takes its choice back with it.
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(gui->GetSelectedPrintType(), 1);
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(gui->GetSelectedPrintType(), 0);
  EXPECT_EQ(slider->valueX, 2);
  // A new project starts with nothing to print.
  gui->RebuildAfterNewProject();
  EXPECT_EQ(PrintTypes()->items.GetCount(), 0u);
}

// Choosing a print type offers the images of its list on the slider, from
// the first one; undo gives back the list's range before its position.
TEST_F(FrameTest, ChoosingAPrintTypeFitsTheImageSliderToItsList) {
  Results(0, 3);
  Results(7, 1);
  VlxGUISlider* slider = gui_controls::Slider(gui->printPanel, 411);
  auto range = [&] {
    int lo = -1, hi = -1;
    slider->GetRange(&lo, &hi);
    return std::make_pair(lo, hi);
  };
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  gui->AddPrintType(0);  // a lens print of three images
  history().AddGroup(std::make_unique<HistoryGroup>(), 0);
  gui->AddPrintType(7);  // then a pitch-test sheet
  ASSERT_EQ(range(), std::make_pair(0, 0));
  const int lensEntry = 0, pitchEntry = 1;
  ASSERT_EQ(reinterpret_cast<std::intptr_t>(PrintTypes()->items[lensEntry]->data), 0);

  Choose(PrintTypes(), lensEntry);
  EXPECT_EQ(gui->GetSelectedPrintType(), 0);
  EXPECT_EQ(range(), std::make_pair(0, 2)) << "one position per image of the lens print";
  EXPECT_EQ(slider->valueX, 0);
  slider->SetValueInternal(2, 0, true);
  EXPECT_EQ(gui->GetSelectedPrintImage(), 2) << "the third image can be chosen";

  Choose(PrintTypes(), pitchEntry);
  EXPECT_EQ(range(), std::make_pair(0, 0));
  EXPECT_EQ(slider->valueX, 0);
  // Undo: the lens print with its third image again; redo: the sheet.
  ASSERT_TRUE(history().Undo());
  EXPECT_EQ(gui->GetSelectedPrintType(), 0);
  EXPECT_EQ(range(), std::make_pair(0, 2));
  EXPECT_EQ(slider->valueX, 2);
  ASSERT_TRUE(history().Redo());
  EXPECT_EQ(gui->GetSelectedPrintType(), 7);
  EXPECT_EQ(range(), std::make_pair(0, 0));
  EXPECT_EQ(slider->valueX, 0);

  // Removing the lens print's entry leaves the slider to what remains: the
  // one sheet, or nothing.
  Choose(PrintTypes(), lensEntry);
  slider->SetValueInternal(2, 0, true);
  gui->RemovePrintType(0);
  ASSERT_NE(gui->GetSelectedPrintType(), 0);
  EXPECT_EQ(range(), std::make_pair(0, 0));
  EXPECT_EQ(slider->valueX, 0);
}

TEST_F(FrameTest, PrintPanelFollowsTheSelectedResultsEachFrame) {
  Results(0, 3);
  Results(7, 1);
  VlxGUIDialog* panel = gui->printPanel;
  VlxGUIButton* print = gui_controls::Button(panel, 519);
  Frames();
  EXPECT_FALSE(PrintTypes()->GetEnabled());
  EXPECT_FALSE(print->GetEnabled());
  EXPECT_TRUE(Visible(panel, 407)) << "says there is nothing to print";
  EXPECT_EQ(TextOf(panel, 519), english->Find("gui_print_do_print"));

  gui->AddPrintType(7);
  gui->AddPrintType(0);
  app->printImage = &image;
  Frames();
  EXPECT_TRUE(PrintTypes()->GetEnabled());
  EXPECT_TRUE(print->GetEnabled());
  EXPECT_FALSE(Visible(panel, 407));
  EXPECT_EQ(TextOf(panel, 519), "Print (3)");
  for (int id = 408; id <= 412; ++id) EXPECT_TRUE(Visible(panel, id)) << id;
  EXPECT_EQ(TextOf(panel, 412), "1 of 3");
  gui_controls::Slider(panel, 411)->SetValueInternal(1, 0, false);
  Check(panel, 410)->SetCheckedInternal(true, false);
  Frames();
  EXPECT_EQ(TextOf(panel, 412), "2 of 3");
  EXPECT_EQ(TextOf(panel, 519), "Print (1)") << "only the chosen image";

  // Pixels that are not square cannot be printed.
  image.dpiY = 150;
  Frames();
  EXPECT_FALSE(print->GetEnabled());
  // A list of one image offers no choice.
  Choose(PrintTypes(), 0);
  ASSERT_EQ(gui->GetSelectedPrintType(), 7);
  Frames();
  for (int id = 408; id <= 412; ++id) EXPECT_FALSE(Visible(panel, id)) << id;
}

TEST_F(FrameTest, PrintQueueCountSitsOnThePrintHeader) {
  VlxGUIStatic* label = gui_controls::Static(gui->topBar, 520);
  ASSERT_NE(label, nullptr);
  Frames();
  EXPECT_FALSE(label->GetVisible());
  app->queuedPrints = 3;
  Frames();
  EXPECT_TRUE(label->GetVisible());
  EXPECT_EQ(TextOf(gui->topBar, 520), "Print queue: 3");
  const VlxGUIControl* header = gui->topBar->GetControl(6);
  EXPECT_EQ(label->x, header->x - 5);
  EXPECT_EQ(label->y, header->y - 5);
  EXPECT_EQ(label->width, header->width);
  app->queuedPrints = 0;
  Frames();
  EXPECT_FALSE(label->GetVisible());
}

TEST_F(FrameTest, FullScreenHintShowsOnlyInFullScreen) {
  for (int full : {0, 1, 0}) {
    app->fullScreen = full;
    Frames();
    EXPECT_EQ(gui_controls::Static(gui->fullScreenHint, 592)->GetVisible(), full != 0);
  }
}

// The captions of the top bar's two menu headers ride on their highlights:
// the information caption never covers the project caption, whether the
// project menu above it is closed or open.
TEST_F(FrameTest, InformationCaptionRidesOnItsHeader) {
  VlxGUIControl* project = nullptr;
  for (std::uint32_t i = 0; i < gui->topBar->controls.GetCount() && !project; ++i) {
    VlxGUIControl* c = gui->topBar->controls[i];
    if (c->type == VLX_GUI_STATIC && c->id == 0 && c->x == 6) project = c;
  }
  ASSERT_NE(project, nullptr);
  VlxGUIControl* caption = gui_controls::Static(gui->topBar, 26);
  VlxGUIControl* box = Check(gui->topBar, 2);
  for (bool menuOpen : {false, true}) {
    if (menuOpen) gui->OnControlEvent(0, 1, nullptr);
    gui->GetMainPanelManager()->Update(-1.0f);
    Frames();
    const DoubleStaticColorWithRedirect* header = gui->informationHeaderHighlight;
    EXPECT_EQ(caption->y, header->y + gui->informationHeaderOffsets[1]) << menuOpen;
    EXPECT_EQ(box->y, header->y + gui->informationHeaderOffsets[3]) << menuOpen;
    EXPECT_GE(caption->y, project->y + project->height) << "captions overlap, menu open " << menuOpen;
    if (menuOpen) EXPECT_GE(caption->y, gui->projectMenu->y + gui->projectMenu->height);
  }
}

TEST_F(FrameTest, PitchTestPanelHangsInTheParametersPanelAndStopsAtTheImagesHeader) {
  const VlxGUIControl* imagesHeader = gui->topBar->GetControl(4);
  Toggle(Check(gui->parametersPanel, 40));
  gui->GetPitchTestPanelManager()->Update(-1.0f);
  Frames();
  ASSERT_GT(gui->pitchTestPanel->height, 100) << "open";
  EXPECT_EQ(gui->pitchTestPanel->x, 0);
  EXPECT_EQ(gui->pitchTestPanel->y, gui->parametersPanel->y + gui->pitchTestPanelTop);
  EXPECT_LE(gui->pitchTestPanel->y + gui->pitchTestPanel->height, imagesHeader->y);
  // Hung lower than there is room for, it ends at the header.
  gui->pitchTestPanelTop = imagesHeader->y - gui->parametersPanel->y - 40;
  Frames();
  EXPECT_EQ(gui->pitchTestPanel->y + gui->pitchTestPanel->height, imagesHeader->y);
  EXPECT_EQ(gui->pitchTestPanel->width, 370);
}

}  // namespace
