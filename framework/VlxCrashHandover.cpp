/*
 * Prepares, before any crash, what a faulting process needs to hand its report to a fresh copy of
 * the program, and provides the report-mode side that reads it back. Prepare puts an 8-byte setup
 * length and the setup into an unlinked state file. It also opens an unlinked log file and a
 * close-on-exec ready pipe, and builds the command line carrying their descriptor numbers. In the
 * signal handler, StartReport writes the record after the setup and forks and execs, UpdateRecord
 * may rewrite it, and SignalReady sends one byte. The report process then uses ParseArguments,
 * ReadState, WaitReady and ReadAll on the inherited descriptors.
 */
#include "framework/VlxCrashHandover.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/win32/ExceptionFilter.h"
#include "platform/win32/Thread.h"

extern char** environ;

namespace {

// Prepare appends this switch and ParseArguments looks for it; the three descriptor numbers follow
// it in the order state, log, ready.
constexpr char kReportSwitch[] = "--orvalen-crash-report";
// Far more than the setup ever is; a larger length means a damaged file.
constexpr std::uint64_t kMaxSetup = 64u << 20;

#if defined(__x86_64__)
// Index i names gregs[i] as VlxFillCrashRecord copies them, so this order must follow the
// platform's gregs layout: 23 entries.
const char* const kRegisterNames[] = {"r8",  "r9",  "r10", "r11", "r12", "r13",    "r14",    "r15",
                                      "rdi", "rsi", "rbp", "rbx", "rdx", "rax",    "rcx",    "rsp",
                                      "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
#elif defined(__aarch64__)
// 31 general registers, then sp, pc and pstate: 34 entries, exactly kMaxRegisters, in the order
// VlxFillCrashRecord stores them.
const char* const kRegisterNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",
                                      "x9",  "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17",
                                      "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26",
                                      "x27", "x28", "x29", "x30", "sp",  "pc",  "pstate"};
#else
// Other machines record no registers; the null entry only gives the array a size.
const char* const kRegisterNames[] = {nullptr};
#endif
constexpr int kRegisterCount =
#if defined(__x86_64__) || defined(__aarch64__)
    int(sizeof(kRegisterNames) / sizeof(kRegisterNames[0]));
#else
    0;
#endif
static_assert(kRegisterCount <= VlxCrashRecord::kMaxRegisters);

// O_TMPFILE makes a file with no name, so nothing stays on disk and only the descriptor keeps it
// alive. Where the file system refuses it, the mkostemp file is unlinked right after creation.
int OpenUnlinkedIn(const char* folder) {
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = std::string(folder) + "/.orvalen-crash-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// In the report folder when it can be made there, else the temporary folder.
int OpenUnlinked(const char* folder) {
  if (folder && *folder) {
    const int fd = OpenUnlinkedIn(folder);
    if (fd >= 0) return fd;
  }
  const char* tmp = std::getenv("TMPDIR");
  return OpenUnlinkedIn(tmp && *tmp ? tmp : "/tmp");
}

// All `size` bytes at `at` through pread or pwrite, through short and
// interrupted calls.
template <class Byte, class Call>
bool TransferAll(Call call, int fd, Byte* p, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = call(fd, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    // A zero return counts as failure, so reading past the end of a short file fails instead of
    // looping forever.
    if (n <= 0) return false;
    p += n;
    at += n;
    size -= std::size_t(n);
  }
  return true;
}

bool PWriteAll(int fd, const void* data, std::size_t size, off_t at) {
  return TransferAll(pwrite, fd, static_cast<const char*>(data), size, at);
}

bool PReadAll(int fd, void* data, std::size_t size, off_t at) {
  return TransferAll(pread, fd, static_cast<char*>(data), size, at);
}

// Accepts only a whole decimal number from 0 to 1048576; empty text, trailing characters, strtol
// overflow or a negative value are refused.
bool ParseDescriptor(const char* text, int* fd) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (*end || errno || v < 0 || v > 1 << 20) return false;
  *fd = int(v);
  return true;
}

}  // namespace

const char* const* VlxCrashRegisterNames(int* count) {
  *count = kRegisterCount;
  return kRegisterNames;
}

void VlxPrepareBacktrace() {
  void* frames[4];
  backtrace(frames, 4);
}

void VlxFillCrashRecord(const EXCEPTION_POINTERS* info, std::int32_t mode, VlxCrashRecord* record) {
  *record = VlxCrashRecord{};
  record->magic = VlxCrashRecord::kMagic;
  record->mode = mode;
  record->processId = getpid();
  record->threadId = GetCurrentThreadId();
  const EXCEPTION_RECORD* exception = info ? info->ExceptionRecord : nullptr;
  if (exception) {
    record->code = exception->ExceptionCode;
    record->flags = exception->ExceptionFlags;
    record->address = reinterpret_cast<std::uintptr_t>(exception->ExceptionAddress);
    // The first parameter is read as the signal number and the second as the fault address.
    if (exception->NumberParameters >= 2) {
      record->signal = std::int32_t(exception->ExceptionInformation[0]);
      record->faultAddress = exception->ExceptionInformation[1];
    }
  }
  // ContextRecord is treated as the handler's ucontext_t; without one, no registers are recorded.
  if (const auto* context = static_cast<const ucontext_t*>(info ? info->ContextRecord : nullptr)) {
#if defined(__x86_64__)
    for (int i = 0; i < kRegisterCount; ++i) record->registers[i] = std::uint64_t(context->uc_mcontext.gregs[i]);
    record->registerCount = kRegisterCount;
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) record->registers[i] = context->uc_mcontext.regs[i];
    record->registers[31] = context->uc_mcontext.sp;
    record->registers[32] = context->uc_mcontext.pc;
    record->registers[33] = context->uc_mcontext.pstate;
    record->registerCount = kRegisterCount;
#endif
  }
}

void VlxAddBacktrace(VlxCrashRecord* record) {
  void* frames[VlxCrashRecord::kMaxFrames];
  const int n = backtrace(frames, VlxCrashRecord::kMaxFrames);
  for (int i = 0; i < n; ++i) record->frames[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
  // A negative return is stored as 0 so ReadState's range check accepts it.
  record->frameCount = n > 0 ? n : 0;
}

// Each field is a 4-byte little-endian length followed by its bytes, e.g. "ab" becomes 02 00 00 00
// 'a' 'b'.
std::string VlxEncodeFields(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) {
    const auto n = static_cast<std::uint32_t>(f.size());
    for (int i = 0; i < 4; ++i) out += char((n >> (8 * i)) & 0xFF);
    out += f;
  }
  return out;
}

bool VlxDecodeFields(const std::string& bytes, std::vector<std::string>* fields) {
  fields->clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4) return false;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t(static_cast<unsigned char>(bytes[at + std::size_t(i)])) << (8 * i);
    at += 4;
    // Compares against the bytes remaining, so at + n cannot overflow; a length running past the
    // end is refused.
    if (n > bytes.size() - at) return false;
    fields->push_back(bytes.substr(at, n));
    at += n;
  }
  return true;
}

VlxCrashHandover::~VlxCrashHandover() { Close(); }

void VlxCrashHandover::Close() {
  for (int* fd : {&m_state, &m_log, &m_ready[0], &m_ready[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  m_args.clear();
  m_argv.clear();
}

HRESULT VlxCrashHandover::Prepare(const std::string& setup, const char* folder,
                                  const std::vector<std::string>& program) {
  // Drops any earlier preparation first, so a failure below leaves nothing prepared.
  Close();
  if (program.empty()) return E_FAIL;
  const std::uint64_t length = setup.size();
  m_state = OpenUnlinked(folder);
  m_log = OpenUnlinked(folder);
  if (m_state < 0 || m_log < 0 || pipe2(m_ready, O_CLOEXEC) != 0 || !PWriteAll(m_state, &length, sizeof length, 0) ||
      !PWriteAll(m_state, setup.data(), setup.size(), sizeof length)) {
    Close();
    return E_FAIL;
  }
  // E.g. a 100-byte setup places the record at offset 108.
  m_recordOffset = sizeof length + length;
  m_args = program;
  m_args.push_back(kReportSwitch);
  m_args.push_back(std::to_string(m_state));
  m_args.push_back(std::to_string(m_log));
  m_args.push_back(std::to_string(m_ready[0]));
  // m_argv points into m_args' strings, so m_args must stay unchanged until the next Close; both
  // are built here because the signal handler cannot allocate.
  for (std::string& a : m_args) m_argv.push_back(a.data());
  m_argv.push_back(nullptr);
  return S_OK;
}

pid_t VlxCrashHandover::StartReport(const VlxCrashRecord& record) {
  if (m_state < 0) return -1;
  // The record is written before the fork, so the child never sees a state file without it.
  if (!PWriteAll(m_state, &record, sizeof record, off_t(m_recordOffset))) return -1;
  // _Fork runs no fork handlers and takes no lock, so it completes even
  // when the crashed thread holds the allocator's lock; the child only
  // makes system calls until execve replaces it.
  const pid_t pid = _Fork();
  if (pid == 0) {
    // Clears close-on-exec only on the three descriptors the child needs; the pipe's write end
    // stays with the crashed process, so its exit reaches the reader as hang-up.
    for (int fd : {m_state, m_log, m_ready[0]}) fcntl(fd, F_SETFD, 0);
    execve(m_argv[0], m_argv.data(), environ);
    // Reached only when execve fails; _exit runs no atexit handlers and flushes no copied stdio
    // buffers.
    _exit(127);
  }
  if (pid > 0) {
    close(m_ready[0]);
    m_ready[0] = -1;
  }
  return pid;
}

void VlxCrashHandover::UpdateRecord(const VlxCrashRecord& record) {
  if (m_state >= 0) PWriteAll(m_state, &record, sizeof record, off_t(m_recordOffset));
}

void VlxCrashHandover::SignalReady() {
  if (m_ready[1] < 0) return;
  const char ready = 'R';
  // Retries only on interruption; closing the write end afterwards still wakes the reader even if
  // the byte was not written.
  while (write(m_ready[1], &ready, 1) < 0 && errno == EINTR) {
  }
  close(m_ready[1]);
  m_ready[1] = -1;
}

void VlxCrashHandover::WaitReport(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool VlxCrashHandover::ParseArguments(int argc, char** argv, int* state, int* log, int* ready) {
  // i + 3 < argc guarantees three arguments after the switch; the first match decides.
  for (int i = 1; i + 3 < argc; ++i) {
    if (std::strcmp(argv[i], kReportSwitch) == 0)
      return ParseDescriptor(argv[i + 1], state) && ParseDescriptor(argv[i + 2], log) &&
             ParseDescriptor(argv[i + 3], ready);
  }
  return false;
}

bool VlxCrashHandover::ReadState(int state, std::string* setup, VlxCrashRecord* record) {
  std::uint64_t length = 0;
  // A length above kMaxSetup (64 MiB) is refused before any allocation.
  if (!PReadAll(state, &length, sizeof length, 0) || length > kMaxSetup) return false;
  setup->assign(std::size_t(length), '\0');
  if (!PReadAll(state, setup->data(), setup->size(), sizeof length)) return false;
  // The magic and both counts are checked so a missing or damaged record is refused and later
  // loops over frames and registers stay in bounds.
  return PReadAll(state, record, sizeof *record, off_t(sizeof length + length)) &&
         record->magic == VlxCrashRecord::kMagic && record->frameCount >= 0 &&
         record->frameCount <= VlxCrashRecord::kMaxFrames && record->registerCount >= 0 &&
         record->registerCount <= VlxCrashRecord::kMaxRegisters;
}

void VlxCrashHandover::WaitReady(int ready, int seconds) {
  pollfd p{ready, POLLIN, 0};
  // 100 ms steps: `seconds` of 5 gives at most 50 polls, each restarted after EINTR.
  for (int waited = 0; waited < seconds * 10; ++waited) {
    const int n = poll(&p, 1, 100);
    // Returns on the ready byte, on hang-up when the crashed process is gone, or on a poll error
    // other than EINTR.
    if (n != 0 && !(n < 0 && errno == EINTR)) return;
  }
}

std::string VlxCrashHandover::ReadAll(int fd) {
  std::string out;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    // Reads by offset from 0, so the descriptor's current position neither matters nor moves.
    const ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
    at += n;
  }
  return out;
}
