/*
 * Tests ShellExecuteA by putting the fixtures' xdg-open first on PATH and pointing
 * FAKE_XDG_OPEN_ARGS at a file in a temporary folder, where that program leaves the arguments it
 * received; the file is compared byte for byte, each argument ending in a NUL. The launch is not
 * waited for, so WaitForArguments polls every 10 ms until the file appears, and each step removes
 * the file before the next call. The refusals are checked last, and then PATH and the variable are
 * restored.
 */
#include "platform/shell/ShellExecute.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits until the stand-in wrote its arguments (it renames them in place).
std::string WaitForArguments(const std::string& path) {
  struct stat st;
  while (::stat(path.c_str(), &st) != 0) ::usleep(10000);
  return TempDir::Read(path);
}

}  // namespace

TEST(ShellExecute, OpensWithXdgOpenAsOneArgument) {
  TempDir dir;
  const std::string oldPath = std::getenv("PATH");
  const char* fixtures = std::getenv("ORVALEN_FIXTURES");
  ::setenv("PATH", (std::string(fixtures) + "/xdg-open:" + oldPath).c_str(), 1);
  ::setenv("FAKE_XDG_OPEN_ARGS", dir.File("args").c_str(), 1);

  // The name holds shell syntax. If a shell ever ran the command, touch would create a file named
  // ran, which the two access checks below look for in the temporary folder and in the working
  // directory.
  const std::string name = dir.File("manual $(touch ran).pdf");
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, "open", name.c_str(), "-x", nullptr, 5)), 32u);
  EXPECT_EQ(WaitForArguments(dir.File("args")), name + std::string(1, '\0'));
  EXPECT_NE(::access(dir.File("ran").c_str(), F_OK), 0);
  EXPECT_NE(::access("ran", F_OK), 0);

  ::unlink(dir.File("args").c_str());
  // An address keeps its text as given, so the trailing -x stays part of the one argument and is
  // not read as an option.
  ShellExecuteA(nullptr, "open", "https://example.org/-x", nullptr, nullptr, 5);
  EXPECT_EQ(WaitForArguments(dir.File("args")), std::string("https://example.org/-x") + '\0');

  ::unlink(dir.File("args").c_str());
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, nullptr, "--help", nullptr, nullptr, 5)), 32u);
  // --help is relative, so it reaches xdg-open as the working directory joined with /--help and
  // cannot be taken for an option.
  char* cwd = ::getcwd(nullptr, 0);
  EXPECT_EQ(WaitForArguments(dir.File("args")), std::string(cwd) + "/--help" + '\0')
      << "a relative name is made absolute: xdg-open takes no \"--\"";
  std::free(cwd);

  // Any operation other than open (or null) is refused without starting anything.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, "print", "a.pdf", nullptr, nullptr, 5)),
            static_cast<std::uintptr_t>(SE_ERR_NOASSOC));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 5)), 2u);
  ::setenv("PATH", dir.Path().c_str(), 1);  // no xdg-open anywhere
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, "open", "a.pdf", nullptr, nullptr, 5)),
            static_cast<std::uintptr_t>(SE_ERR_NOASSOC));
  ::setenv("PATH", oldPath.c_str(), 1);
  ::unsetenv("FAKE_XDG_OPEN_ARGS");
}
