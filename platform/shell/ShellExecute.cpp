#include "platform/shell/ShellExecute.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

HINSTANCE Code(std::uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

}  // namespace

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char*, const char*, int) {
  if (operation && std::strcmp(operation, "open") != 0) return Code(SE_ERR_NOASSOC);
  if (!file || !*file) return Code(2);
  // A name starting with '-' must not be read as an option.
  std::string target = file[0] == '-' ? std::string("./") + file : std::string(file);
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
    std::thread([child] {
      int status;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
  }
  return Code(33);
}
