#include "platform/shell/ShellExecute.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/win32/ThreadStart.h"

extern char** environ;

namespace {

HINSTANCE Code(std::uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

// "scheme:..." as in a URL: a letter, then letters, digits, '+', '-', '.'.
bool HasUrlScheme(const char* text) {
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (const char* p = text + 1; *p; ++p) {
    if (*p == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-' && *p != '.')
      return false;
  }
  return false;
}

// xdg-open takes no "--", so what it gets must never look like an option:
// addresses and absolute paths go as they are, other names are made
// absolute against the current folder.
std::string XdgOpenTarget(const char* file) {
  if (file[0] == '/' || HasUrlScheme(file)) return file;
  char* cwd = ::getcwd(nullptr, 0);
  std::string target = cwd ? std::string(cwd) + "/" + file : std::string("./") + file;
  std::free(cwd);
  return target;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char*, const char*, int) {
  if (operation && std::strcmp(operation, "open") != 0) return Code(SE_ERR_NOASSOC);
  if (!file || !*file) return Code(2);
  std::string target = XdgOpenTarget(file);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t child = -1;
  int err = ::posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return Code(SE_ERR_NOASSOC);
  // Reaped in the background: xdg-open may wait for the program it starts.
  try {
    StartThread([child] {
      int status;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
  }
  return Code(33);
}
