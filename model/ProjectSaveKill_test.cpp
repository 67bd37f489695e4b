// A save killed at any moment (kill -9) leaves either the old file or the
// new one, and whichever it is loads whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "model/ProjectLoad.h"
#include "model/ProjectSave.h"
#include "model/ProjectTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// Marks every image's first pixel byte with `mark`: which save a file
// came from.
void Mark(ConvertInfo& m, std::uint8_t mark) {
  for (ConvertInfo::ImageFile* f = m.ImageFiles->Next; f; f = f->Next) f->Sublayers->Next->Pixels->GetPixels()[0] = mark;
}

TEST(ProjectSaveKill, AKilledSaveLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const std::string path = dir.File("large.ovp");
  // About 12 MB of pixels, several 4 MiB chunks per image.
  ConvertInfo model(nullptr, nullptr);
  SetTestParameters(model);
  ConvertInfo::LayerGroup* g = AppendNode<ConvertInfo::LayerGroup>(model.LayerGroups);
  ConvertInfo::Layer* layer = AddTestLayer(g, ConvertInfo::kSurfacesNormal, 0.0f);
  for (std::uint32_t i = 0; i < 3; ++i)
    AddTestSurface(layer, AddTestImage(model, 1024, 1024, TextureCache::kRgba, 10 + i, "/big.png", "big"), 0.0f);
  TestProjectHost host;
  Mark(model, 'A');
  ASSERT_EQ(SaveProject(model, host, path.c_str(), 1), S_OK);

  std::mt19937 random(20261214);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const int delayUs = std::uniform_int_distribution<int>(0, 800000)(random);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves over and over, the whole file each time, so the kill always
      // finds a save under way.
      for (std::uint8_t mark = 'B';; mark = mark == 'B' ? 'A' : 'B') {
        Mark(model, mark);
        TestProjectHost childHost;
        if (SaveProject(model, childHost, path.c_str(), 1) != S_OK) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save failed";

    ConvertInfo loaded(nullptr, nullptr);
    TestProjectHost readHost;
    const ProjectLoadResult r = LoadProject(loaded, readHost, path.c_str());
    ASSERT_EQ(r.Result, 1) << (readHost.messages.empty() ? "" : readHost.messages[0]);
    const std::uint8_t mark = loaded.ImageFiles->Next->Sublayers->Next->Pixels->GetPixels()[0];
    EXPECT_TRUE(mark == 'A' || mark == 'B');
    for (ConvertInfo::ImageFile* f = loaded.ImageFiles->Next; f; f = f->Next)
      EXPECT_EQ(f->Sublayers->Next->Pixels->GetPixels()[0], mark) << "one save's images, not a mix";
    Mark(loaded, 'A');
    Mark(model, 'A');
    ExpectSameProject(model, loaded);
  }
}

}  // namespace
