#include "convert/ResultStaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/ResultWriter.h"
#include "convert/WiggleGifWriter.h"
#include "framework/ResultFileTestSupport.h"
#include "platform/win32/NewFile.h"

using namespace result_file_test;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The process id of a child that has already ended: no process has it.
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::string Tag(const char* kind, long pid, const char* rest) {
  return std::string(".") + kind + "-" + std::to_string(pid) + "-" + rest;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsFifo(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

// Three staged files whose renames fail at the first, second or third: the
// run keeps every earlier file as it was (and adds none where there was
// none), and leaves nothing hidden behind.
TEST(ResultStaging, ARefusedRenameKeepsEveryTargetAsItWas) {
  for (int refused = 0; refused < 3; ++refused) {
    SCOPED_TRACE(refused);
    TempDir dir;
    const std::vector<std::string> finals = {dir.File("print.tif"), dir.File("print_line_00004.tif"),
                                             dir.File("new.tif")};
    WriteFileBytes(finals[0], Text("old 0"));
    WriteFileBytes(finals[1], Text("old 1"));
    // A folder that is not empty refuses a file renamed over it.
    std::filesystem::remove(finals[refused]);
    std::filesystem::create_directory(finals[refused]);
    WriteFileBytes(finals[refused] + "/keep", Text("keep"));
    {
      ResultStaging staging(41);
      for (std::size_t i = 0; i < finals.size(); ++i) {
        const std::string name = staging.Add(finals[i]);
        int fd = -1;
        ASSERT_EQ(CreateNewFile(name.c_str(), &fd), S_OK);
        ASSERT_EQ(::write(fd, "new", 3), 3);
        ::close(fd);
      }
      EXPECT_TRUE(FAILED(staging.Commit()));
    }
    for (int i = 0; i < 3; ++i) {
      if (i == refused) {
        EXPECT_TRUE(std::filesystem::is_directory(finals[i]));
      } else if (i < 2) {
        EXPECT_EQ(ReadFileBytes(finals[i]), Text("old " + std::to_string(i))) << finals[i];
      } else {
        EXPECT_FALSE(std::filesystem::exists(finals[i])) << "a file the run added stays";
      }
    }
    std::vector<std::string> left = FilesIn(dir.Path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> present;
    for (int i = 0; i < 3; ++i)
      if (i < 2 || i == refused) present.push_back(finals[i].substr(dir.Path().size() + 1));
    std::sort(present.begin(), present.end());
    EXPECT_EQ(left, present);
  }
}

// A commit that succeeds replaces every earlier file and keeps no copy of
// the old ones.
TEST(ResultStaging, ACommitReplacesEveryTargetAndKeepsNoCopies) {
  TempDir dir;
  const std::string a = dir.File("a.tif"), b = dir.File("b.tif");
  WriteFileBytes(a, Text("old a"));
  ResultStaging staging(42);
  for (const std::string& final : {a, b}) {
    int fd = -1;
    ASSERT_EQ(CreateNewFile(staging.Add(final).c_str(), &fd), S_OK);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
  }
  ASSERT_EQ(staging.Commit(), S_OK);
  EXPECT_EQ(ReadFileBytes(a), Text("new"));
  EXPECT_EQ(ReadFileBytes(b), Text("new"));
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
}

// A crash leaves staged files (and, mid-commit, set-aside earlier files)
// behind. The next run that writes into the folder removes those of
// processes that no longer exist, puts back an earlier file that lost its
// name, and leaves a live process's files and names that only look alike.
TEST(ResultStaging, LeftoversOfDeadProcessesAreRemovedByTheNextRun) {
  TempDir dir;
  const long dead = DeadPid();
  const long live = 1;  // init never ends
  const std::string deadStaging = dir.File(".print.tif" + Tag("staging", dead, "3-0"));
  const std::string deadPart = dir.File(".print_line_00004.tif" + Tag("staging", dead, "3-1"));
  const std::string liveStaging = dir.File(".print.tif" + Tag("staging", live, "3-0"));
  const std::string ownStaging = dir.File(".print.tif" + Tag("staging", ::getpid(), "999-0"));
  const std::string lookAlike = dir.File(".print.tif.staging-x1-3-0");
  const std::string deadAsideReplaced = dir.File(".kept.tif" + Tag("aside", dead, "3-0"));
  const std::string deadAsideLost = dir.File(".lost.tif" + Tag("aside", dead, "3-1"));
  for (const std::string& f : {deadStaging, deadPart, liveStaging, ownStaging, lookAlike})
    WriteFileBytes(f, Text("partial"));
  WriteFileBytes(dir.File("kept.tif"), Text("new kept"));
  WriteFileBytes(deadAsideReplaced, Text("old kept"));
  WriteFileBytes(deadAsideLost, Text("old lost"));
  // A folder at a dead process's name is not a file of ours.
  const std::string deadFolder = dir.File(".folder.tif" + Tag("staging", dead, "3-2"));
  std::filesystem::create_directory(deadFolder);

  ResultStaging staging(43);
  staging.Add(dir.File("print.tif"));

  EXPECT_FALSE(std::filesystem::exists(deadStaging));
  EXPECT_FALSE(std::filesystem::exists(deadPart));
  EXPECT_FALSE(std::filesystem::exists(deadAsideReplaced));
  EXPECT_EQ(ReadFileBytes(dir.File("kept.tif")), Text("new kept"));
  EXPECT_FALSE(std::filesystem::exists(deadAsideLost));
  EXPECT_EQ(ReadFileBytes(dir.File("lost.tif")), Text("old lost"));
  for (const std::string& f : {liveStaging, ownStaging, lookAlike, deadFolder})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

// Something planted at the name a result is staged under (a link to
// another file, a named pipe) is never written through nor waited on:
// the writer fails, the link's target and the final name stay as they
// were, and the final name never becomes a link or a pipe.
TEST(ResultStaging, WritersNeverWriteThroughWhatIsPlantedAtTheirStagingName) {
  const struct {
    int kind;
    const char* name;
  } kinds[] = {{ResultWriter::kTiff, "print.tif"},
               {ResultWriter::kPsd, "print.psd"},
               {ResultWriter::kJps, "pair.jps"},
               {ResultWriter::kGif, "wiggle.gif"}};
  for (const auto& k : kinds) {
    for (bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (fifo ? " pipe" : " link"));
      TempDir dir;
      const std::string final = dir.File(k.name);
      const std::string victim = dir.File("victim");
      WriteFileBytes(final, Text("old result"));
      WriteFileBytes(victim, Text("victim"));
      const std::uint32_t run = 77;
      const std::string planted = dir.File("." + std::string(k.name) + Tag("staging", ::getpid(), "77-0"));
      int reader = -1;
      if (fifo) {
        ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
        // Holding the reading end open lets a writer that opens the pipe
        // go on instead of waiting for ever.
        reader = ::open(planted.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
      } else {
        ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
      }
      const std::uint32_t w = 8, h = 8;
      const Bytes px(std::size_t(w) * h * 3, 200);
      bool written = false;
      HRESULT committed = E_FAIL;
      {
        ResultStaging staging(run);
        if (k.kind == ResultWriter::kGif) {
          WiggleGifWriter writer(final.c_str(), w, h, 10, &staging);
          written = writer.AddFrame(px.data(), w * 3) == S_OK && writer.Finish() == S_OK;
        } else {
          ResultWriter writer(k.kind, final.c_str(), w, h, 8, 720, 720, 1, "", ResultWriter::kColourRGB,
                              &staging);
          written = SUCCEEDED(writer.Create()) &&
                    SUCCEEDED(writer.WriteRows(px.data(), int(w * 3), 0, 0, int(w), int(h))) &&
                    writer.Finish() == 1;
        }
        if (written) committed = staging.Commit();
      }
      if (reader >= 0) ::close(reader);
      EXPECT_FALSE(written && SUCCEEDED(committed)) << "the run went on with a planted staging name";
      EXPECT_EQ(ReadFileBytes(victim), Text("victim"));
      EXPECT_FALSE(IsLink(final));
      EXPECT_FALSE(IsFifo(final));
      EXPECT_EQ(ReadFileBytes(final), Text("old result"));
    }
  }
}
