// The whole program after a crash in the middle of writing its results: a
// generation of perspectives is killed just after it put its first new
// file in place; before the program runs again the user saves a file of
// their own under that name. The next generation into the folder settles
// what the killed one left: every other perspective is the earlier one
// again, the user's file stays as the user saved it, and the earlier
// result it displaced is kept aside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/RunningAppTestSupport.h"
#include "tests/support/KillAfterRename.h"
#include "tests/support/RunProgram.h"
#include "ui/GUI.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIPanelMaps.h"
#include "ui/ResizebleWindowManager.h"

namespace {

namespace fs = std::filesystem;

class CrashedCommit : public WholeProgramTest {
 protected:
  // Generates output `type` named `name` with the picture of colour `rgb`
  // in a fresh program; the run's exit status: 0 when it generated.
  int Generate(std::uint32_t type, const std::string& name, const char* rgb) {
    const std::string picture = data.dir.File(std::string("picture-") + rgb + ".png");
    RunProgram({"convert", "-size", "140x90", std::string("xc:#") + rgb, "-depth", "8", "PNG24:" + picture});
    RunningApp running("");
    if (running.created != 0) return 10;
    ConvertDXApp& app = running.app;
    if (AddPicture(app, picture) != 1) return 11;
    ConvertInfo* model = app.GetModel();
    const std::uint32_t slot = ConvertInfo::GetOutputFileNameSlot(type);
    std::snprintf(model->OutputFileNames[slot], sizeof model->OutputFileNames[slot], "%s", name.c_str());
    if (ConvertInfo::GetOutputSaveFlag(type) >= 0) model->SaveFlags[ConvertInfo::GetOutputSaveFlag(type)] = 1;
    auto* gui = dynamic_cast<GUI*>(app.GetGUI());
    gui->GetOutputPanelManager()->Toggle(gui->outputPanels[kPanelOfType[type]], 0);
    if (gui->GetGenerationType() != type) return 13;
    if (app.StartConversion() != 1) return 12;
    running.DrawFrame();
    return 0;
  }
  // Every file of the folder with its content.
  static std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
      files[e.path().filename().string()] = TempDir::Read(e.path().string());
    return files;
  }
};

TEST_F(CrashedCommit, TheNextGenerationKeepsTheUsersFileAndPutsTheEarlierResultsBack) {
  const std::string folder = data.dir.File("results");
  fs::create_directories(folder);
  const std::string views = folder + "/views.tif";
  const int made = orvalen_test::RunUntilRename(
      [&] { return Generate(ConvertInfo::kOutputPerspectives, views, "3060C0"); },
      [](const orvalen_test::RenameCall&) { return false; });
  if (made == orvalen_test::kCannotTrace) GTEST_SKIP() << "a child process cannot be traced here";
  ASSERT_EQ(made, 0);
  const std::map<std::string, std::string> earlier = Contents(folder);
  ASSERT_GE(earlier.size(), 2u);
  const std::string first = earlier.begin()->first;  // views_i01.tif
  // The second generation, with another colour, is killed just after its
  // first new file took its name.
  ASSERT_EQ(orvalen_test::RunUntilRename(
                [&] { return Generate(ConvertInfo::kOutputPerspectives, views, "E0A020"); },
                [&](const orvalen_test::RenameCall& call) { return call.to == folder + "/" + first; }),
            -1);
  ASSERT_TRUE(TempDir::Read(folder + "/" + first) != earlier.at(first)) << "killed before its first new file";
  // The user rewrites that file in place (it keeps its inode).
  const int fd = ::open((folder + "/" + first).c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "the user's own", 14), 14);
  ::close(fd);
  // The program runs again and generates an anaglyph into the folder.
  ASSERT_EQ(orvalen_test::RunUntilRename([&] { return Generate(ConvertInfo::kOutputAnagliph, folder + "/pair.tif", "3060C0"); },
                                         [](const orvalen_test::RenameCall&) { return false; }),
            0);
  std::map<std::string, std::string> after = Contents(folder);
  // Contents are compared whole but never printed: they are pictures.
  EXPECT_TRUE(after[first] == "the user's own") << first << " holds " << after[first].size() << " bytes";
  ASSERT_TRUE(after.count("pair.tif"));
  EXPECT_EQ(RunProgram({"identify", folder + "/pair.tif"}).status, 0);
  std::vector<std::string> kept;
  for (const auto& [name, content] : earlier) {
    if (name != first) EXPECT_TRUE(after[name] == content) << name << " is not the earlier result";
  }
  for (const auto& [name, content] : after) {
    if (name.rfind(".orvalen-", 0) != 0) continue;
    kept.push_back(name);
    EXPECT_TRUE(content == earlier.at(first)) << name << " is not the earlier " << first;
  }
  EXPECT_EQ(kept.size(), 1u) << "the earlier " << first << " is kept aside, and nothing else";
  // The anaglyph and an earlier perspective put back, for a person to look
  // at.
  const std::string screens = std::string(std::getenv("ORVALEN_BINARY_DIR")) + "/screens";
  fs::create_directories(screens);
  EXPECT_EQ(RunProgram({"convert", folder + "/pair.tif", screens + "/crashed-commit-anaglyph.png"}).status, 0);
  EXPECT_EQ(RunProgram({"convert", folder + "/" + std::next(earlier.begin())->first,
                        screens + "/crashed-commit-earlier-view.png"}).status, 0);
  EXPECT_EQ(after.size(), earlier.size() + 2) << "the earlier results, the kept copy and the anaglyph";
}

}  // namespace
