// The print command against the real result lists, print queue and the
// private CUPS server, with the GUI double's print panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ConvertDXAppTestSupport.h"
#include "convert/ResultFile.h"
#include "convert/ResultWriter.h"
#include "framework/VlxPrinterQueue.h"
#include "platform/print/testing/CupsTestServer.h"

namespace {

using orvalen_test::CupsTestServer;

// Stands in for the print panel: each answer comes from a public field, so a test sets
// `selectedType`, `selectedImage`, the copies and `selectable` before calling
// `PrintSelectedResults`. Centring is fixed at across on and down off.
class PrintPanelGUI : public GUIDouble {
 public:
  using GUIDouble::GUIDouble;
  int GetSelectedPrintType() const override { return selectedType; }
  int GetSelectedPrintImage() const override { return selectedImage; }
  // Only the first out-parameter is filled and the second is left as it is; 1 is returned to
  // report that a count was given.
  int GetPrintCopiesX(std::int32_t* count, std::int32_t*) override {
    *count = copiesX;
    return 1;
  }
  int GetPrintCopiesY(std::int32_t* count, std::int32_t*) override {
    *count = copiesY;
    return 1;
  }
  int IsPrintCenterXChecked() const override { return 1; }
  int IsPrintCenterYChecked() const override { return 0; }
  int IsSelectablePrintChecked() const override { return selectable; }
  int selectedType = 0;
  int selectedImage = 0;
  int copiesX = 1;
  int copiesY = 1;
  int selectable = 0;
};

// A small grey result TIFF at 300 dpi.
void WriteResult(const std::string& path) {
  // 60 x 30 pixels of three bytes each, all 128, make 5400 bytes. The row stride passed to
  // `WriteRows` is therefore 60 * 3 = 180.
  std::vector<std::uint8_t> px(60 * 30 * 3, 128);
  ResultWriter w(ResultWriter::kTiff, path.c_str(), 60, 30, 512, 300, 300, 1, "test", ResultWriter::kColourRGB);
  // An `ASSERT` in this void helper ends only the helper, not the calling test.
  ASSERT_EQ(w.Create(), S_OK);
  ASSERT_EQ(w.WriteRows(px.data(), 180, 0, 0, 60, 30), S_OK);
  ASSERT_EQ(w.Finish(), 1);
}

class PrintCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English texts must be in place before any print call. `Notices` compares the formatted
    // strings, so "%d sent" becomes "2 sent" for two images.
    ASSERT_EQ(UseEnglishTexts(texts, {{"message_error_cant_print_file_of_this_type", "Cannot print this type"},
                                      {"message_error_print_error", "Printing %s failed (%08x)"},
                                      {"gui_information_sended_to_print", "%d sent"}}),
              1);
    model = std::make_unique<ConvertInfo>(&app, nullptr);
    // The model, the print-panel double and the history are handed to the application. The test's
    // own queue then receives every job it starts.
    ConvertDXAppTestAccess::SetParts(app, model.get(), &gui, nullptr, &history);
    ConvertDXAppTestAccess::SetPrinterQueue(app, &queue);
  }
  void TearDown() override {
    // The queue is drained before it is detached, so no worker is left holding it. The CUPS server
    // is stopped last, after its jobs have finished.
    queue.WaitUntilEmpty();
    ConvertDXAppTestAccess::SetPrinterQueue(app, nullptr);
    ConvertDXAppTestAccess::ClearParts(app);
    server.Stop();
  }
  // A lens-print result list of images named `names` in the data folder.
  ResultFile* MakeList(const std::vector<std::string>& names) {
    // The list is built on the model's first page offsets. Only names whose kind is TIFF get a
    // real file; "big.psb" is listed without one.
    auto list = std::make_unique<ResultFile>(&model->PageOffsets[0]);
    for (const std::string& name : names) {
      const std::string path = dir.File(name);
      if (GetResultFileKind(path.c_str()) == ResultWriter::kTiff) WriteResult(path);
      list->AddImage(nullptr, nullptr, path.c_str(), name.c_str(), 0, 60, 30, 300, 300, 512, 512, 2, 0, 1);
    }
    // The raw pointer is taken before the model takes ownership. It stays valid until
    // `FreeResultFile(0)` or until the model goes.
    ResultFile* held = list.get();
    model->SetResultFile<ResultFile>(0, std::move(list));
    return held;
  }
  // Starts the CUPS server and makes the test's queue the current printer.
  bool UsePrinter() {
    std::string why;
    if (!server.Start(&why)) return false;
    // The printers are enumerated again so the newly started queue is known before it is selected
    // by name. Only a return of 1 counts as success.
    EXPECT_EQ(app.GetPrinter()->EnumPrinters(), S_OK);
    return app.GetPrinter()->SelectPrinterByName(server.Queue().c_str()) == 1;
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> notices;
    for (const std::string& c : log.calls)
      if (c.rfind("Notice ", 0) == 0 || c.rfind("Message ", 0) == 0) notices.push_back(c);
    return notices;
  }

  TestDataFolder folder;
  TempDir dir;
  VlxStringTable texts;
  CallLog log;
  // `log` is declared above `gui`, so it is constructed first and outlives it.
  PrintPanelGUI gui{&log};
  History history;
  ConvertDXApp app{"Orvalen", nullptr, ""};
  std::unique_ptr<ConvertInfo> model;
  VlxPrinterQueue queue;
  CupsTestServer server;
};

TEST_F(PrintCommand, NothingToPrintQueuesNothingAndAnnouncesNothing) {
  struct Case {
    const char* what;
    int selectedType;
    bool list;
    bool printer;
  };
  const Case cases[] = {
      {"no type selected", -1, true, true},
      {"a type without results", 1, true, true},
      {"no list at all", 0, false, true},
      {"no printer", 0, true, false},
  };
  for (const Case& c : cases) {
    log.calls.clear();
    // Slot 0 is freed each round so no list carries over to the next case.
    model->FreeResultFile(0);
    if (c.list) MakeList({"a.tif"});
    gui.selectedType = c.selectedType;
    if (c.printer) {
      if (!UsePrinter()) GTEST_SKIP() << "no CUPS server";
    } else {
      // `~0u` matches no printer, so none is current.
      app.GetPrinter()->SelectPrinter(~0u);
    }
    EXPECT_EQ(app.PrintSelectedResults(), S_OK) << c.what;
    EXPECT_EQ(queue.GetTaskCount(), 0) << c.what;
    EXPECT_TRUE(Notices().empty()) << c.what;
  }
  // The socket is empty only if the server was never started. `WaitUntilIdle` returns the number
  // of jobs the server got, which here must be 0.
  if (server.Socket().empty()) return;
  EXPECT_EQ(CupsTestServer::WaitUntilIdle(server.Queue()), 0);
}

TEST_F(PrintCommand, AListWithAPsbIsRefusedWithItsMessage) {
  if (!UsePrinter()) GTEST_SKIP() << "no CUPS server";
  MakeList({"a.tif", "big.psb"});
  // A single PSB refuses the whole list, even though "a.tif" could be printed.
  EXPECT_EQ(app.PrintSelectedResults(), E_FAIL);
  EXPECT_EQ(Notices(), std::vector<std::string>{"Message Cannot print this type"});
  EXPECT_EQ(queue.GetTaskCount(), 0);
}

TEST_F(PrintCommand, EveryImageOrTheSelectedOneIsQueuedWithThePanelsCopies) {
  if (!UsePrinter()) GTEST_SKIP() << "no CUPS server";
  ResultFile* list = MakeList({"first.tif", "second.tif"});
  gui.copiesX = 2;
  gui.copiesY = 3;
  EXPECT_EQ(app.PrintSelectedResults(), S_OK);
  queue.WaitUntilEmpty();
  EXPECT_EQ(queue.HasErrors(), 0);
  EXPECT_EQ(CupsTestServer::WaitUntilIdle(server.Queue()), 2);
  EXPECT_EQ(Notices(), std::vector<std::string>{"Notice 2 sent 3s"});
  for (std::uint32_t i = 0; i < 2; ++i) {
    // The panel's copies across and down are stored on every image of the list.
    EXPECT_EQ(list->GetImage(i)->GetCopiesAcross(), 2);
    EXPECT_EQ(list->GetImage(i)->GetCopiesDown(), 3);
  }

  log.calls.clear();
  gui.selectable = 1;
  gui.selectedImage = 1;
  EXPECT_EQ(app.PrintSelectedResults(), S_OK);
  queue.WaitUntilEmpty();
  // The server's count is cumulative: the 2 earlier jobs plus this 1 make 3.
  EXPECT_EQ(CupsTestServer::WaitUntilIdle(server.Queue()), 3);
  EXPECT_EQ(Notices(), std::vector<std::string>{"Notice 1 sent 3s"});
  orvalen_test::PdfInfo info;
  ASSERT_TRUE(orvalen_test::ReadPdfInfo(server.Output(), &info));
  EXPECT_EQ(info.title, "second.tif") << "the selected image only";

  log.calls.clear();
  // Index 5 lies past the two images, so the call still returns `S_OK` but queues nothing and
  // announces nothing.
  gui.selectedImage = 5;  // past the list: nothing selected
  EXPECT_EQ(app.PrintSelectedResults(), S_OK);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(PrintCommand, AFailedJobIsToldByItsTitle) {
  if (!UsePrinter()) GTEST_SKIP() << "no CUPS server";
  MakeList({"lens print.tif"});
  // The result's file is gone by the time the worker reads it.
  std::remove(dir.File("lens print.tif").c_str());
  EXPECT_EQ(app.PrintSelectedResults(), S_OK);
  queue.WaitUntilEmpty();
  ASSERT_EQ(queue.HasErrors(), 1);
  log.calls.clear();
  // The queue's error surfaces as a notice only on the next frame.
  app.OnFrameMove();
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(Notices()[0].rfind("Notice Printing lens print.tif failed (", 0), 0u) << Notices()[0];
  EXPECT_EQ(Notices()[0].find(dir.Path()), std::string::npos) << "the title, not the file's path";
}

}  // namespace
