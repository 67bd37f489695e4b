// What the result-staging tests share. Their own link, rename, renameat2
// and unlink, in place of the C library's (StagingTestSupport_test.cpp), make the system call
// themselves, and a test can make link refuse as FAT and some network
// shares do, make a given call fail, or end the process with SIGKILL just
// before or just after a given call. Calls are counted from 1 after the
// test sets `calls` to 0.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/ResultStaging.h"
#include "framework/ResultFileTestSupport.h"
#include "platform/win32/NewFile.h"

namespace staging_test {

extern std::atomic<bool> refuseLinks;
extern int calls;
extern int killAt;        // 0 never
extern bool killAfter;    // after the call rather than before it
// Whether call `call` (naming `to`, the target or the file removed)
// fails with EIO; none when empty.
extern std::function<bool(int call, const std::string& to)> failing;

// Leaves every call alone again.
void Reset();

// Runs `body` in a child process with links refused unless `links`, killed
// with SIGKILL before (or, with `after`, just after) its call `killAt`
// counted from the start of `body`; 0 lets it run. The child's exit status
// is what `body` returns (0 to 255), or -1 when it was killed.
int RunInChild(const std::function<int()>& body, bool links, int killAt, bool after);

// The three result names most tests commit.
inline const std::vector<std::string> kNames = {"a.tif", "b.tif", "c.tif"};

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Writes "old a", "old b", "old c" under the three names (a.tif only
// `withA`).
inline void WriteOld(const std::string& folder, bool withA = true) {
  for (const std::string& name : kNames)
    if (withA || name != "a.tif") TempDir::Write(folder + "/" + name, "old " + name.substr(0, 1));
}

// "a=old a b=new b c=-" for the three names.
inline std::string State(const std::string& folder) {
  std::string state;
  for (const std::string& name : kNames) {
    const std::string path = folder + "/" + name;
    state += (state.empty() ? "" : " ") + name.substr(0, 1) + "=" + (Exists(path) ? TempDir::Read(path) : "-");
  }
  return state;
}

// The program's private files in the folder.
inline std::vector<std::string> Hidden(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : result_file_test::FilesIn(folder))
    if (name.rfind(".orvalen-", 0) == 0) names.push_back(name);
  return names;
}

// Stages "<prefix> <x>" for every name and commits; S_OK or the failure.
// The calls are counted from the commit on.
inline HRESULT StageAndCommit(ResultStaging& staging, const std::string& folder, const std::string& prefix) {
  for (const std::string& name : kNames) {
    int fd = -1;
    const HRESULT created = CreateNewFile(staging.Add(folder + "/" + name).c_str(), &fd);
    if (FAILED(created)) return created;
    const std::string text = prefix + " " + name.substr(0, 1);
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    if (!written) return E_FAIL;
  }
  staging_test::calls = 0;
  return staging.Commit();
}

}  // namespace staging_test
