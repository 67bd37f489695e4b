/*
 * Checks the folder queries against chosen environment values, the temporary folder's ownership
 * and mode on disk, the running program's path, and directory creation with its error codes.
 * ScopedEnv sets or clears one variable for a block and restores the previous state when the block
 * ends, so cases do not leak settings into each other.
 */
#include "platform/shell/ShellFolders.h"

#include "platform/win32/OsError.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // Records whether the variable existed, so the destructor can tell an empty old value from an
    // absent one.
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had) ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else ::unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

}  // namespace

TEST(ShellFolders, AppDataFollowsXdgConfigHome) {
  char path[MAX_PATH];
  {
    // The trailing slash is trimmed from the result.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config/");
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_STREQ(path, "/somewhere/config");
  }
  {
    // A relative XDG_CONFIG_HOME is ignored, and the answer falls back to HOME followed by
    // /.config.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv home("HOME", "/home/someone");
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "/home/someone/.config");
  }
  {
    // 301 bytes cannot fit the MAX_PATH buffer, so the call fails instead of returning a shortened
    // path.
    std::string tooLong = "/" + std::string(300, 'x');
    ScopedEnv xdg("XDG_CONFIG_HOME", tooLong.c_str());
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);  // not cut
  }
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005, nullptr, 0, path), E_INVALIDARG);
}

TEST(ShellFolders, TempFolderIsPrivate) {
  char path[MAX_PATH];
  DWORD n = GetTempPathA(sizeof path, path);
  ASSERT_GT(n, 0u);
  std::string folder(path, n);
  EXPECT_EQ(folder.back(), '/');
  struct stat st;
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  // A 3-byte buffer is too small, so the call returns the size including the NUL, one more than
  // the length returned before.
  EXPECT_EQ(GetTempPathA(3, path), n + 1);  // too small: the size needed
}

TEST(ShellFolders, ModulePathAndFileChecks) {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[0], '/');
  EXPECT_TRUE(PathFileExistsA(path));
  // Four bytes cannot hold an absolute program path with its NUL, so the result is 0.
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, 4), 0u);

  TempDir dir;
  const std::string sub = dir.File("Orvalen");
  EXPECT_FALSE(PathFileExistsA(sub.c_str()));
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_TRUE(PathFileExistsA(sub.c_str()));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The parent folder a does not exist, so mkdir fails and the error maps to ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryA(dir.File("a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
