// Cuts a process short at a chosen rename, as a crash or a power cut would:
// runs a body in a child process that this one traces and kills it with
// SIGKILL as soon as a rename it asked for has succeeded and matches the
// test's choice. A seccomp filter stops the child at its renames only, so
// the rest of its work runs at full speed. Header-only so any test program
// can use it.
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace orvalen_test {

// Paths of one rename, as the process named them.
struct RenameCall {
  std::string from, to;
};

namespace kill_after_rename {

// Lets every system call through, stopping the process for its tracer at
// the renames.
inline bool TraceRenames() {
  const unsigned trace = SECCOMP_RET_TRACE, allow = SECCOMP_RET_ALLOW;
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef SYS_rename
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 3, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, allow),
      BPF_STMT(BPF_RET | BPF_K, trace),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

inline std::string TextAt(int memory, unsigned long long at) {
  std::string s;
  char c = 0;
  while (s.size() < 8192 && ::pread(memory, &c, 1, static_cast<off_t>(at + s.size())) == 1 && c != '\0') s += c;
  return s;
}

}  // namespace kill_after_rename

// The exit status of a child that cannot be traced here (no ptrace or no
// seccomp filters in this sandbox).
constexpr int kCannotTrace = 250;

// Runs `body` in a child and kills it right after its first successful
// rename for which `when` is true. Returns -1 when it was killed there,
// else the child's exit status (what `body` returned, 0 to 249, or
// kCannotTrace), or -2 when it ended otherwise.
inline int RunUntilRename(const std::function<int()>& body, const std::function<bool(const RenameCall&)>& when) {
  const pid_t child = ::fork();
  if (child < 0) return -2;
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kCannotTrace);
    ::raise(SIGSTOP);
    if (!kill_after_rename::TraceRenames()) ::_exit(kCannotTrace);
    // _exit: a traced child must not run the leak checker, which traces
    // the process itself.
    ::_exit(body() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -2;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESECCOMP | PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  const int memory = ::open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  bool watched = false;
  int signal = 0;
  auto resume = PTRACE_CONT;
  for (;;) {
    ::ptrace(resume, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    signal = 0;
    resume = PTRACE_CONT;
    if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    const bool seccomp = status >> 8 == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8));
    if (!seccomp && WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // Another thread's new-thread stop carries no signal; the rest are
      // signals for the child, delivered.
      if (status >> 16 == 0) signal = WSTOPSIG(status);
      continue;
    }
    struct __ptrace_syscall_info info = {};
    ::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
    if (info.op == PTRACE_SYSCALL_INFO_SECCOMP) {
      const auto* a = info.seccomp.args;
      RenameCall call;
#ifdef SYS_rename
      if (info.seccomp.nr == SYS_rename) call = {kill_after_rename::TextAt(memory, a[0]),
                                                 kill_after_rename::TextAt(memory, a[1])};
      else
#endif
        call = {kill_after_rename::TextAt(memory, a[1]), kill_after_rename::TextAt(memory, a[3])};
      watched = when(call);
      // On to the end of this rename only when it is the one.
      if (watched) resume = PTRACE_SYSCALL;
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && watched) {
      if (!info.exit.is_error) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(memory);
        return -1;
      }
      watched = false;
    }
  }
  ::close(memory);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

}  // namespace orvalen_test
