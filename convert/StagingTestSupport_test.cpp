/*
 * Holds the settings the staging tests share and replaces the C library's link, rename, renameat2
 * and unlink in the test binary. Each replacement first builds a CountedCall, which numbers the
 * call and may kill the process before it. It then either fails the call with EIO or makes the
 * system call directly. The CountedCall's destructor runs once the call has returned and may kill
 * the process then.
 */
#include "convert/StagingTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace staging_test {

std::atomic<bool> refuseLinks{false};
int calls = 0;
int killAt = 0;
bool killAfter = false;
std::function<bool(int, const std::string&)> failing;

void Reset() {
  refuseLinks = false;
  calls = 0;
  killAt = 0;
  killAfter = false;
  failing = nullptr;
}

int RunInChild(const std::function<int()>& body, bool links, int killAt, bool after) {
  const pid_t child = ::fork();
  if (child == 0) {
    Reset();
    refuseLinks = !links;
    killAfter = after;
    // Qualified because the parameter of the same name hides the global.
    staging_test::killAt = killAt;
    ::_exit(body() & 0xff);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // -1 only for SIGKILL; a child that ends any other way than by exiting gives -2.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

}  // namespace staging_test

namespace {

using namespace staging_test;

// Counts one call; kills before or after it, or makes it fail, as asked.
struct CountedCall {
  explicit CountedCall(const char* to) : to(to) {
    ++calls;
    if (killAt == calls && !killAfter) ::raise(SIGKILL);
  }
  ~CountedCall() {
    if (killAt == calls && killAfter) ::raise(SIGKILL);
  }
  bool Fails() const { return failing && failing(calls, to); }
  const char* to;
};

int Result(const CountedCall& call, long r) {
  if (call.Fails()) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(r);
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
  // A refused link returns before its CountedCall, so it is neither counted nor killed at.
  if (refuseLinks) {
    errno = EPERM;
    return -1;
  }
  CountedCall call(to);
  // A failing call returns -1 with EIO without making the system call, so the files stay as they
  // were.
  if (call.Fails()) return Result(call, 0);
  // The system call itself: calling link by name would reach this function again.
  return Result(call, ::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int rename(const char* from, const char* to) {
  CountedCall call(to);
  if (call.Fails()) return Result(call, 0);
  return Result(call, ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  CountedCall call(to);
  if (call.Fails()) return Result(call, 0);
  return Result(call, ::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

extern "C" int unlink(const char* path) {
  CountedCall call(path);
  if (call.Fails()) return Result(call, 0);
  return Result(call, ::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}
