/*
 * Tests the profiler's call tree and text report against a scripted clock instead of real time.
 * SetUp installs ScriptedClock through SetTimeSource and TearDown puts back the source it
 * replaced. Section moves the clock between Enter and Leave, so each section's total is its own
 * scripted milliseconds plus those of the sections nested in it. The first test checks call counts
 * and totals per caller. The second checks the depth-by-depth report written after Reset.
 */
#include "framework/VlxProfiler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Time.h"
#include "tests/support/TempDir.h"

namespace {

DWORD g_clockMs = 0;
DWORD ScriptedClock() { return g_clockMs; }

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clockMs = 1000;
    previous = SetTimeSource(&ScriptedClock);
  }
  void TearDown() override { SetTimeSource(previous); }
  // Runs `name` for `ms` scripted milliseconds around `inner`.
  template <class F>
  void Section(const char* name, DWORD ms, F inner) {
    profiler.Enter(name);
    inner();
    // The clock advances only after inner has run, so an outer section gets ms plus everything its
    // inner sections added. For example, Update gets 10 + 5 = 15.
    g_clockMs += ms;
    profiler.Leave();
  }
  void Section(const char* name, DWORD ms) {
    Section(name, ms, [] {});
  }
  TimeSourceFn previous = nullptr;
  VlxProfiler profiler;
  TempDir dir;
};

TEST_F(ProfilerTest, TreeCountsCallsAndSumsTimesPerCaller) {
  Section("Frame", 100, [&] {
    Section("Draw", 30);
    Section("Draw", 20);
    Section("Update", 10, [&] { Section("Draw", 5); });
  });
  const auto* root = profiler.GetRoot();
  ASSERT_EQ(root->children.GetCount(), 1u);
  const auto* frame = root->children[0];
  EXPECT_STREQ(frame->name, "Frame");
  EXPECT_EQ(frame->count, 1u);
  EXPECT_EQ(frame->total, 165u);  // 100 own + 30 + 20 + (10 + 5)
  // The two Draw calls directly under Frame merge into one node with count 2 and total 30 + 20 =
  // 50.
  ASSERT_EQ(frame->children.GetCount(), 2u);
  EXPECT_STREQ(frame->children[0]->name, "Draw");
  EXPECT_EQ(frame->children[0]->count, 2u);
  EXPECT_EQ(frame->children[0]->total, 50u);
  const auto* update = frame->children[1];
  ASSERT_EQ(update->children.GetCount(), 1u);
  EXPECT_STREQ(update->children[0]->name, "Draw");  // another caller, another node
  EXPECT_EQ(update->children[0]->count, 1u);
  // Leave at the root and a disabled profiler change nothing.
  profiler.Leave();
  profiler.SetEnabled(0);
  Section("Ignored", 5);
  EXPECT_EQ(root->children.GetCount(), 1u);
}

TEST_F(ProfilerTest, ReportListsEachDepthWithOtherTime) {
  Section("Frame", 100, [&] {
    Section("Draw", 50, [&] { Section("Sprites", 50); });
    Section("Idle", 0);
    Section("Wrapper", 0, [&] { Section("Work", 10); });
  });
  const std::string before = dir.File("before.txt");
  profiler.WriteReport(before.c_str());
  std::string text = TempDir::Read(before);
  EXPECT_EQ(text.find("Frame"), std::string::npos);  // nothing reported before the first Reset
  EXPECT_NE(text.find("Depth 15\n\n"), std::string::npos);

  // Reset empties the live tree, yet the report written next lists Frame, so the report shows the
  // tree as it stood at the last Reset.
  profiler.Reset();
  EXPECT_EQ(profiler.GetRoot()->children.GetCount(), 0u);
  const std::string path = dir.File("report.txt");
  profiler.WriteReport(path.c_str());
  text = TempDir::Read(path);
  // Builds one expected report line: two spaces per depth, the label padded to 50 columns, then
  // the seconds.
  const auto line = [](int depth, const std::string& label, const char* seconds) {
    std::string l(std::size_t(depth) * 2, ' ');
    l += label;
    l.resize(50, ' ');
    return l + seconds + "\n";
  };
  // Frame is 100 + Draw (50 + Sprites 50) + Idle 0 + Wrapper (0 + Work 10) = 210 ms. Its Other
  // line is 210 - 100 - 10 = 100 ms, the time its written children do not cover.
  const std::string depth1 = "Depth 1\n\n" + line(0, "Frame(1)", "0.210") + "\n\n";
  const std::string depth2 = "Depth 2\n\n" + line(0, "Frame(1)", "0.210") + line(1, "Draw(1)", "0.100") +
                             line(1, "Wrapper(1)", "0.010") + line(1, "Other", "0.100") + "\n\n";
  // Idle took no time and is not written; Wrapper's time is all in Work,
  // so no "Other" line follows Work.
  const std::string depth3 = "Depth 3\n\n" + line(0, "Frame(1)", "0.210") + line(1, "Draw(1)", "0.100") +
                             line(2, "Sprites(1)", "0.050") + line(2, "Other", "0.050") + line(1, "Wrapper(1)", "0.010") +
                             line(2, "Work(1)", "0.010") + line(1, "Other", "0.100") + "\n\n";
  // rfind at position 0 succeeds only if the text starts with these three sections.
  EXPECT_EQ(text.rfind(depth1 + depth2 + depth3, 0), 0u) << text;
  int sections = 0;
  for (std::size_t p = 0; (p = text.find("Depth ", p)) != std::string::npos; ++p) ++sections;
  EXPECT_EQ(sections, 15);
  profiler.WriteReport("/nonexistent-dir/report.txt");  // no file, no failure
}

}  // namespace
