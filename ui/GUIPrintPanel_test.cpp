// The print panel with the printers of the test CUPS server: the printer
// list, orientation and copies, copies per sheet, and the recommendations
// for the cases the panel knows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "convert/ResultFile.h"
#include "framework/VlxPrinter.h"
#include "platform/print/testing/CupsTestServer.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIPanelsTestSupport.h"

namespace {

using gui_test::PanelsFixture;
using gui_test::PrintImageDouble;
using orvalen_test::CupsTestServer;

class PrintPanelTest : public gui_test::PrinterPanelsFixture {
 public:
  void SetUp() override {
    PrinterPanelsFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_GE(printers.GetCount(), 2u);
    gui->RefreshPrinterList();
  }
  std::string Recommendations() {
    char text[1024] = {};
    static_cast<VlxGUIStatic*>(gui->printPanel->GetControlOfType(522, VLX_GUI_STATIC))->GetTextCopy(text, 1024);
    return text;
  }
  bool RecommendationsShown() { return gui->printPanel->GetControlOfType(521, VLX_GUI_STATIC)->GetVisible(); }

  PrintImageDouble image;
};

TEST_F(PrintPanelTest, ListShowsEveryPrinterWithTheCurrentOneSelected) {
  VlxGUIComboBox* combo = Combo(gui->printPanel, 400);
  ASSERT_EQ(combo->items.GetCount(), printers.GetCount());
  EXPECT_EQ(std::string(combo->GetSelectedItem()->text), server.Queue());
  VlxPrinter::Printer* current = printers.GetCurrentPrinter();
  EXPECT_TRUE(Radio(gui->printPanel, current->GetOrientation() == 0 ? 403 : 404)->checked);
  EXPECT_EQ(std::string(Edit(gui->printPanel, 405)->GetText()), std::to_string(current->GetNumberCopies()));

  // Choosing another printer makes it current; undo goes back.
  const int other = combo->GetSelectedIndex() == 0 ? 1 : 0;
  Choose(combo, other);
  EXPECT_STREQ(printers.GetCurrentPrinter()->name, combo->items[other]->text);
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_EQ(std::string(printers.GetCurrentPrinter()->name), server.Queue());
}

// The print header opens the print panel only while there is a current
// printer: not without a printer list, with an empty one, or with none of
// its printers current.
TEST_F(PrintPanelTest, PrintHeaderNeedsACurrentPrinter) {
  VlxGUIButton* header = gui_controls::Button(gui->topBar, 6);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->GetEnabled());
  VlxPrinter empty{nullptr};
  struct Case {
    const char* what;
    VlxPrinter* list;
    bool select;
    bool enabled;
  };
  const Case cases[] = {{"no printer list", nullptr, false, false},
                        {"an empty list", &empty, false, false},
                        {"no current printer", &printers, false, false},
                        {"a current printer", &printers, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->printer = c.list;
    if (c.list == &printers) {
      if (c.select)
        ASSERT_TRUE(printers.SelectPrinterByName(server.Queue().c_str()));
      else
        printers.SelectPrinter(printers.GetCount());
    }
    gui->RefreshPrinterList();
    EXPECT_EQ(header->GetEnabled(), c.enabled);
  }
}

TEST_F(PrintPanelTest, OrientationAndCopiesReachThePrinterAndUndo) {
  VlxPrinter::Printer* printer = printers.GetCurrentPrinter();
  printer->SetOrientation(0);
  gui->RefreshPrinterOrientation();
  app->printImage = &image;
  Click(Radio(gui->printPanel, 404));
  EXPECT_EQ(printer->GetOrientation(), 1);
  EXPECT_EQ(image.offset.x, 0.25f) << "the image was fitted to the turned page";
  ASSERT_EQ(history().GetCount(), 1u);
  history().Undo();
  EXPECT_EQ(printer->GetOrientation(), 0);
  EXPECT_TRUE(Radio(gui->printPanel, 403)->checked);
  EXPECT_EQ(image.offset.x, 0.0f);

  VlxGUIEditBox* copies = Edit(gui->printPanel, 405);
  Type(copies, "3");
  EXPECT_EQ(printer->GetNumberCopies(), 3);
  Type(copies, "");  // an empty field leaves the copies
  EXPECT_EQ(printer->GetNumberCopies(), 3);
}

TEST_F(PrintPanelTest, CopiesPerSheetFollowTheMultipleAndCentreBoxes) {
  int count = 0, fromSettings = 0;
  app->copiesX = 7;
  ASSERT_EQ(gui->GetPrintCopiesX(&count, &fromSettings), 1);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(fromSettings, 1);

  app->printImage = &image;
  Toggle(Check(gui->printPanel, 414));
  gui->RefreshPrintRecommendations();
  VlxGUIEditBox* across = Edit(gui->printPanel, 415);
  EXPECT_STREQ(across->GetText(), "3");
  EXPECT_FALSE(across->GetEnabled());
  Toggle(Check(gui->printPanel, 516));  // centred: from the printable edge
  gui->GetPrintCopiesX(&count, &fromSettings);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(fromSettings, 0);
  Toggle(Check(gui->printPanel, 414));
  gui->RefreshPrintRecommendations();
  EXPECT_STREQ(across->GetText(), "7");
  EXPECT_TRUE(across->GetEnabled());
  Type(Edit(gui->printPanel, 514), "2");
  EXPECT_EQ(app->copiesY, 2);

  // Without a printer there is nothing to count.
  app->printer = nullptr;
  fromSettings = 9;
  EXPECT_EQ(gui->GetPrintCopiesX(&count, &fromSettings), 0);
  EXPECT_EQ(fromSettings, 0);
}

TEST_F(PrintPanelTest, RecommendationsSayWhatIsWrong) {
  VlxPrinter::Printer* printer = printers.GetCurrentPrinter();
  int dx = 0, dy = 0;
  printer->GetDpi(&dx, &dy);
  const bool borderless = printer->GetPhysicalOffsetX() == 0 || printer->GetPhysicalOffsetY() == 0;
  // No image: nothing shown.
  gui->RefreshPrintRecommendations();
  EXPECT_FALSE(RecommendationsShown());

  app->printImage = &image;
  Combo(gui->printPanel, 406)->AddItem("lens print", nullptr);  // print type 0, selected
  printer->SetOrientation(1);
  image.fits = 0;
  image.lens = 2;
  image.dpiX = image.dpiY = dx;  // enough resolution
  gui->RefreshPrintRecommendations();
  std::string expected = "1. T:gui_print_recomendations_small_paper\n";
  int n = 1;
  if (borderless) expected += std::to_string(++n) + ". T:gui_print_recomendations_need_with_frame\n";
  expected += std::to_string(++n) + ". T:gui_print_recomendations_need_portrait\n";
  EXPECT_EQ(Recommendations(), expected);
  EXPECT_TRUE(RecommendationsShown());

  // Non-square pixels say only that, unnumbered.
  image.dpiX = 720;
  image.dpiY = 360;
  gui->RefreshPrintRecommendations();
  EXPECT_EQ(Recommendations(), "T:gui_print_recomendations_cant_print_nonsquare_pixels\n");

  // A fitting RGB image at the printer's resolution in the right
  // orientation: nothing to say unless the page is borderless.
  image.dpiX = image.dpiY = dx < dy ? dx : dy;
  image.fits = 1;
  printer->SetOrientation(0);
  gui->RefreshPrintRecommendations();
  EXPECT_EQ(RecommendationsShown(), borderless);
  // CMYK is converted.
  image.colourMode = 2;
  gui->RefreshPrintRecommendations();
  EXPECT_NE(Recommendations().find("T:gui_print_auto_convert_cmyk_to_rgb\n"), std::string::npos);
  EXPECT_TRUE(RecommendationsShown());
}

// An undo step that stored a page offset back places every result image on
// the current printer's page again.
TEST_F(PrintPanelTest, RestoredPageOffsetFitsEveryResultImageToThePage) {
  for (std::uint32_t type : {0u, 7u}) {
    auto list = std::make_unique<ResultFile>(&model().PageOffsets[type]);
    for (int i = 0; i < 2; ++i)
      list->AddImage(nullptr, nullptr, dir.File("r" + std::to_string(type) + std::to_string(i) + ".tif").c_str(), "r",
                     0, 600, 300, 300, 300, 512, 512, 2, 40.0, 1);
    model().SetResultFile(type, std::move(list));
  }
  const VlxVector3 offPage(5000.0f, -5000.0f, 0.0f);
  auto restored = [&] {
    model().PageOffsets[0] = model().PageOffsets[7] = offPage;
    gui->OnValueRestored(HistoryElementTemplateCB::kPageOffset, 0, nullptr);
  };
  restored();
  for (std::uint32_t type : {0u, 7u}) {
    const VlxVector3& o = model().PageOffsets[type];
    EXPECT_LT(o.x, offPage.x) << type;
    EXPECT_GE(o.y, 0.0f) << type;
  }
  // Without a printer nothing is placed.
  app->printer = nullptr;
  restored();
  EXPECT_FLOAT_EQ(model().PageOffsets[0].x, offPage.x);
}

}  // namespace
