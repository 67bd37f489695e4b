// Paths longer than the old 260-byte buffers, with Cyrillic folder names
// (two bytes a letter): the whole program opens, saves in place and opens
// again a project under such a path, and refuses, with a message, a path
// that a fixed field of the project cannot hold, instead of cutting it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppText.h"
#include "app/RunningAppTestSupport.h"
#include "convert/ResultFile.h"
#include "framework/VlxFileToOpen.h"
#include "model/ConvertInfoLayer.h"
#include "platform/print/testing/CupsTestServer.h"
#include "render/VlxGUIStatic.h"
#include "tests/support/RunProgram.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/ResizebleWindowManager.h"

namespace {

namespace fs = std::filesystem;

class LongPaths : public WholeProgramTest {
 protected:
  // A folder under the test's data folder, made of Cyrillic names, whose
  // path is at least `bytes` long.
  std::string DeepFolder(std::size_t bytes) {
    std::string folder = data.dir.Path();
    for (int i = 0; folder.size() < bytes; ++i) folder += "/Проекты заказчика " + std::to_string(i);
    fs::create_directories(folder);
    return folder;
  }
  std::string Picture(const std::string& path) {
    EXPECT_EQ(RunProgram({"convert", "-size", "140x90", "xc:#E62814", "-depth", "8", "PNG24:" + path}).status, 0);
    return path;
  }
  // The text of the message box, "" when it is not shown.
  static std::string Message(ConvertDXApp& app) {
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    if (!gui || !gui->messageBox->visible) return "";
    auto* text = static_cast<VlxGUIStatic*>(gui->messageBox->GetControlOfType(299, VLX_GUI_STATIC));
    char shown[4096] = {};
    if (text) text->GetTextCopy(shown, sizeof shown);
    return shown;
  }
  // Every file below `folder`.
  static std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    return files;
  }
};

TEST_F(LongPaths, AProjectUnderA330BytePathOpensSavesInPlaceAndOpensAgain) {
  const std::string folder = DeepFolder(300);
  const std::string project = folder + "/проект витрины.ovp";
  ASSERT_GE(project.size(), 330u);
  const std::string picture = Picture(data.dir.File("picture.png"));
  {
    RunningApp maker("");
    ASSERT_EQ(maker.created, 0);
    ASSERT_EQ(AddPicture(maker.app, picture), 1);
    ASSERT_EQ(maker.app.SaveProject(project.c_str(), 1), 1);
  }
  ASSERT_EQ(FilesBelow(folder), std::vector<std::string>{project});
  {
    RunningApp running(project);
    ASSERT_EQ(running.created, 0);
    EXPECT_EQ(running.app.GetProjectFileName(), project);
    EXPECT_EQ(Message(running.app), "");
    ASSERT_EQ(running.app.GetModel()->GetAllLayers().size(), 1u);
    running.app.GetModel()->ViewDistance = 45.0f;
    // Ctrl+S: saved in place, under the whole name and nowhere else.
    ASSERT_EQ(running.app.SaveProjectAs(1), 1);
    EXPECT_EQ(Message(running.app), "");
    EXPECT_EQ(running.app.GetProjectFileName(), project);
  }
  EXPECT_EQ(FilesBelow(folder), std::vector<std::string>{project});
  RunningApp again(project);
  ASSERT_EQ(again.created, 0);
  EXPECT_EQ(again.app.GetProjectFileName(), project);
  EXPECT_EQ(again.app.GetModel()->GetAllLayers().size(), 1u);
  EXPECT_EQ(again.app.GetModel()->ViewDistance, 45.0f) << "the save reached the project's own file";
}

// An image name the project's fixed field cannot hold whole is refused with
// a message that says so; nothing is read under a cut name. The same under
// a shorter Cyrillic path works.
TEST_F(LongPaths, AnImageUnderA330BytePathIsRefusedWithAMessage) {
  const std::string deep = DeepFolder(330);
  const std::string picture = Picture(deep + "/снимок.png");
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  VlxFilesToOpen files;
  files.Add(VlxFileToOpen{picture});
  EXPECT_EQ(app.AddFiles(files, AddFilesTarget{}, ConvertInfo::kLoadMergedOnly), 0);
  EXPECT_TRUE(app.GetModel()->GetAllLayers().empty());
  EXPECT_NE(Message(app).find("longer than 259 bytes"), std::string::npos) << Message(app);
  EXPECT_NE(Message(app).find(picture), std::string::npos) << Message(app);
  SavePicture(running.DrawSettledFrame(), "long-image-path-refused.png");

  EXPECT_EQ(FilesBelow(deep), std::vector<std::string>{picture});

  // Under 260 bytes, Cyrillic names and all, the image is taken.
  const std::string shorter = data.dir.File("Снимки");
  fs::create_directories(shorter);
  files.Clear();
  files.Add(VlxFileToOpen{Picture(shorter + "/снимок.png")});
  dynamic_cast<GUI*>(app.GetGUI())->messageBox->visible = false;
  EXPECT_EQ(app.AddFiles(files, AddFilesTarget{}, ConvertInfo::kLoadMergedOnly), 1);
  EXPECT_EQ(app.GetModel()->GetAllLayers().size(), 1u);
}

// A temporary folder of 600 bytes of Cyrillic names, as the user set it in
// the settings ([Setup] TempDirectory): an anaglyph without a file name
// (a temporary result, for the printer) is made there under its whole
// name, and the print panel's list names it whole.
TEST_F(LongPaths, AnAnaglyphIntoA600ByteCyrillicTemporaryFolderIsMadeAndTitledWhole) {
  orvalen_test::CupsTestServer server;
  std::string why;
  if (!server.Start(&why)) GTEST_SKIP() << "no CUPS server: " << why;
  const std::string temp = DeepFolder(600);
  WriteSettings("[Setup]\nTempDirectory=" + temp + "\n");
  const std::string picture = Picture(data.dir.File("picture.png"));
  RunningApp running("");
  ASSERT_EQ(running.created, 0);
  ConvertDXApp& app = running.app;
  ASSERT_EQ(app.GetPrinter()->EnumPrinters(), S_OK);
  ASSERT_EQ(app.GetPrinter()->SelectPrinterByName(server.Queue().c_str()), 1);
  ASSERT_EQ(AddPicture(app, picture), 1);
  auto* gui = dynamic_cast<GUI*>(app.GetGUI());
  ASSERT_NE(gui, nullptr);
  gui->GetOutputPanelManager()->Toggle(gui->outputPanels[1], 0);
  ASSERT_EQ(gui->GetGenerationType(), std::uint32_t{ConvertInfo::kOutputAnagliph});

  ASSERT_EQ(app.StartConversion(), 1) << Message(app);
  running.DrawFrame();
  EXPECT_EQ(Message(app), "");
  ResultFile* list = app.GetModel()->GetResultFile(ConvertInfo::kOutputAnagliph);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 1u);
  const std::string name = list->GetImage(0)->GetName();
  EXPECT_EQ(name.rfind(temp + "/", 0), 0u) << name;
  ASSERT_TRUE(fs::exists(name)) << name;
  EXPECT_EQ(list->GetImage(0)->GetTitle(), std::string(AppText("gui_print_type_anagliph")) + "(" + name + ")");
  // The result, as ImageMagick reads it, for a person to look at.
  const std::string folder = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens";
  fs::create_directories(folder);
  EXPECT_EQ(RunProgram({"convert", name, folder + "/temporary-anaglyph-600-byte-folder.png"}).status, 0);
  std::vector<std::string> left;
  for (const std::string& f : FilesBelow(temp)) left.push_back(f.substr(temp.size() + 1));
  EXPECT_EQ(left, std::vector<std::string>{name.substr(temp.size() + 1)}) << "nothing but the result";
}

}  // namespace
