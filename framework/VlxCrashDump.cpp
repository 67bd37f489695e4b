/*
 * Builds a crash report (application, time, OS, exception chain, registers and backtrace, loaded
 * modules, devices), saves it to a new file and, when the mode allows, sends it through the
 * feedback service. Install gathers what it can ahead of any crash, namely the OS text, executable
 * path and device list, then encodes it for m_handover and routes unhandled exceptions to
 * HandleSignal. HandleSignal fills a crash record, starts the report process, adds the backtrace
 * and runs the callbacks around the report. The report process enters through RunReportProcess,
 * which decodes the setup, rebuilds an exception record and calls Report. Without a report
 * process, HandleException calls Report inside the crashed process.
 */
#include "framework/VlxCrashDump.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/VlxErrorLog.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxMemoryContainer.h"
#include "framework/VlxNetFeedback.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxNetService.h"
#include "framework/VlxWaitWindow.h"
#include "platform/win32/MessageBox.h"

namespace {

// Declared apart so the printf format attribute lets the compiler check every call's arguments.
void Appendf(VlxMemoryContainer* report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(VlxMemoryContainer* report, const char* format, ...) {
  // A line longer than 1023 characters is cut short by vsnprintf.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  report->Append(line);
}

// Truncates to size - 1 characters and treats null as empty; the text goes through "%s", so it is
// never read as a format.
void Copy(char* out, std::size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // A missing or unreadable file leaves line empty; trailing '\r' and spaces are dropped below.
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string LinkName(const std::string& path) {
  char buf[512];
  // One byte is kept free for the terminator, which readlink does not write.
  const ssize_t n = readlink(path.c_str(), buf, sizeof(buf) - 1);
  // Only the last component of the link target is kept, e.g. a target ending in /drivers/xyz gives
  // xyz; empty when the path is not a readable link.
  if (n <= 0) return std::string();
  buf[n] = '\0';
  const char* slash = std::strrchr(buf, '/');
  return slash ? slash + 1 : buf;
}

std::vector<std::string> ListDir(const std::string& dir, bool (*keep)(const char*)) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      // Names starting with '.' are skipped, which covers . and .. as well.
      if (e->d_name[0] != '.' && keep(e->d_name)) names.push_back(e->d_name);
    }
    closedir(d);
  }
  // Sorted so the report lists entries in the same order whatever order readdir gives.
  std::sort(names.begin(), names.end());
  return names;
}

// One device block in the form the report has always used.
void AppendDevice(VlxMemoryContainer* report, const char* className, const std::string& sysPath,
                  const std::string& description, const std::string& friendly, const std::string& manufacturer) {
  // Prefers the driver link under device/, falling back to one directly under sysPath; empty when
  // neither exists.
  const std::string driver = LinkName(sysPath + "/device/driver").empty() ? LinkName(sysPath + "/driver")
                                                                          : LinkName(sysPath + "/device/driver");
  if (!driver.empty()) Appendf(report, "Driver: %s \n", driver.c_str());
  Appendf(report, "Class GUID: %s \n", className);
  const std::string type = ReadFirstLine(sysPath + "/type");
  // Base 0 lets strtoul read a 0x-prefixed or a decimal value.
  if (!type.empty()) Appendf(report, "Device's type: 0x%lx \n", std::strtoul(type.c_str(), nullptr, 0));
  const std::string subsystem = LinkName(sysPath + "/device/subsystem");
  if (!subsystem.empty()) Appendf(report, "Device's enumerator: %s \n", subsystem.c_str());
  Appendf(report, "Hardware location: %s \n", sysPath.c_str());
  if (!description.empty()) Appendf(report, "Device descrp.: %s \n", description.c_str());
  if (!friendly.empty()) Appendf(report, "Friendly name: %s \n", friendly.c_str());
  if (!manufacturer.empty()) Appendf(report, "Device manufacturer: %s \n", manufacturer.c_str());
  report->Append("\n");
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      // Only the first "model name" line is used; the two characters ": " after the label are
      // skipped, and a line without a colon gives an empty string.
      return colon == std::string::npos ? std::string() : line.substr(colon + 2);
    }
  }
  return std::string();
}

// dl_iterate_phdr callback: the pair carries the report and a running module number, and returning
// 0 keeps the iteration going.
int ListModule(dl_phdr_info* info, size_t, void* data) {
  auto* state = static_cast<std::pair<VlxMemoryContainer*, int>*>(data);
  const int number = ++state->second;
  std::string name = info->dlpi_name ? info->dlpi_name : "";
  // The first entry, the main program, comes with an empty name, so the executable's path from
  // /proc/self/exe is used instead.
  if (name.empty() && number == 1) {
    char exe[512];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) name.assign(exe, std::size_t(n));
  }
  if (!name.empty()) {
    Appendf(state->first, "Module %d", number);
    Appendf(state->first, "\t\t%s\n", name.c_str());
  }
  // The base address is written even when no name was found.
  Appendf(state->first, "Base address:\t\t0x%016llx\n", static_cast<unsigned long long>(info->dlpi_addr));
  state->first->Append("\n");
  return 0;
}

// One file-backed mapping of another process, as its maps list it.
struct Mapping {
  unsigned long long start = 0, end = 0, offset = 0;
  std::string path;
};

std::vector<Mapping> ReadMappings(DWORD processId) {
  std::vector<Mapping> maps;
  std::ifstream in("/proc/" + std::to_string(processId) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    Mapping m;
    int pathAt = 0;
    // %n records where the path starts after the permissions, device and inode fields; lines with
    // fewer than three numbers, or whose remainder does not start with '/', are skipped, so
    // anonymous, heap and stack mappings drop out.
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %llx %*s %*s %n", &m.start, &m.end, &m.offset, &pathAt) < 3 ||
        pathAt <= 0 || std::size_t(pathAt) >= line.size() || line[std::size_t(pathAt)] != '/')
      continue;
    m.path = line.substr(std::size_t(pathAt));
    maps.push_back(std::move(m));
  }
  return maps;
}

// The fields of the setup, in the order they are written.
enum SetupField {
  // The texts take kTextCount consecutive slots after kFirstTextField, so kOsTextField follows
  // them; kSetupFieldCount is the total that DecodeSetup requires.
  kReportPathField, kProgramNameField, kProgramVersionField, kPlatformField, kLanguageField, kFirstTextField,
  kOsTextField = kFirstTextField + VlxCrashDump::kTextCount, kModuleField, kDevicesField, kAgentField,
  kServiceAddressField, kServicePortField, kSetupFieldCount
};

// A language text with its one "%s" replaced by `value`; the text is never
// used as a format, so a translation with other '%' signs cannot misread
// arguments.
std::string FillPath(const char* text, const char* value) {
  // Only the first "%s" is replaced; a text without one is returned unchanged.
  std::string out = text;
  const std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace

// The one function-local instance, reached both by the exception filter and by RunReportProcess.
VlxCrashDump* VlxCrashDump::Instance() {
  static VlxCrashDump dump;
  return &dump;
}

HRESULT VlxCrashDump::Configure(VlxBaseFileManager* files, VlxNetManager* net, const char* reportPath,
                                const char* programName, const char* programVersion, const char* platform,
                                const char* languageName, const char* const texts[kTextCount]) {
  m_files = files;
  m_net = net;
  Copy(m_reportPath, sizeof(m_reportPath), reportPath);
  Copy(m_programName, sizeof(m_programName), programName);
  Copy(m_programVersion, sizeof(m_programVersion), programVersion);
  Copy(m_platform, sizeof(m_platform), platform);
  Copy(m_language, sizeof(m_language), languageName);
  // A null texts array leaves every text empty.
  for (int i = 0; i < kTextCount; ++i) Copy(m_texts[i], sizeof(m_texts[i]), texts ? texts[i] : "");
  // No report has been written yet; ShowResult later shows m_written as the saved path.
  m_written[0] = '\0';
  if (!GetOperatingSystemText(m_osText)) m_osText[0] = '\0';
  const std::size_t len = std::strlen(m_osText);
  // GetOperatingSystemText ends its text with a newline, which is dropped here so the report's own
  // line breaks apply.
  if (len && m_osText[len - 1] == '\n') m_osText[len - 1] = '\0';
  const ssize_t n = readlink("/proc/self/exe", m_module, sizeof(m_module) - 1);
  // A failed readlink (-1) leaves the module name empty.
  m_module[n > 0 ? n : 0] = '\0';
  // The device list is gathered now rather than during a crash, and kept as a single string for
  // EncodeSetup and Report.
  VlxMemoryContainer devices;
  AppendDeviceList(&devices);
  std::int32_t devLen = 0;
  const char* data = devices.GetData(&devLen);
  // A container without data gives an empty string.
  m_devices.assign(data ? data : "", data ? std::size_t(devLen) : 0);
  return S_OK;
}

HRESULT VlxCrashDump::Install(VlxBaseFileManager* files, VlxNetManager* net, const char* reportPath,
                              const char* programName, const char* programVersion, const char* platform,
                              const char* languageName, const char* const texts[kTextCount]) {
  // Configure always returns S_OK, so its result is not kept.
  Configure(files, net, reportPath, programName, programVersion, platform, languageName, texts);
  HRESULT hr = S_OK;
  // The error log's memory mirror is set to -1 first, and set to the handover's log descriptor
  // only when Prepare succeeds.
  VlxErrorLog::Instance()->SetMemoryMirror(-1);
  if (m_files) {
    std::vector<std::string> program = m_reportProgram;
    // When m_reportProgram is empty, the running executable (m_module) is started as the report
    // process.
    if (program.empty()) program.push_back(m_module);
    const std::string path = m_reportPath;
    const std::size_t slash = path.rfind('/');
    // The handover folder is the report path's directory, or "." for a bare file name;
    // "/tmp/r/Error00.log" gives "/tmp/r".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    hr = m_handover.Prepare(EncodeSetup(), folder.c_str(), program);
    if (SUCCEEDED(hr)) hr = VlxErrorLog::Instance()->SetMemoryMirror(m_handover.GetLogDescriptor());
    VlxPrepareBacktrace();
  }
  // Installed even without a file manager; HandleSignal then runs only up to the before-report
  // callbacks.
  SetUnhandledExceptionFilter(&VlxCrashDump::ExceptionFilter);
  SetErrorMode(0);
  return hr;
}

// The filter takes a plain function, so this static member reaches the object through Instance.
LONG VlxCrashDump::ExceptionFilter(EXCEPTION_POINTERS* info) { return Instance()->HandleSignal(info); }

std::string VlxCrashDump::EncodeSetup() const {
  // Every slot exists even when empty, so DecodeSetup's count check holds; without m_net the agent
  // and service fields stay empty.
  std::vector<std::string> f(kSetupFieldCount);
  f[kReportPathField] = m_reportPath;
  f[kProgramNameField] = m_programName;
  f[kProgramVersionField] = m_programVersion;
  f[kPlatformField] = m_platform;
  f[kLanguageField] = m_language;
  for (int i = 0; i < kTextCount; ++i) f[kFirstTextField + i] = m_texts[i];
  f[kOsTextField] = m_osText;
  f[kModuleField] = m_module;
  f[kDevicesField] = m_devices;
  if (m_net) {
    // The service as it is now, so a test's or the settings' endpoint holds.
    const VlxServiceEndpoint service = GetServiceEndpoint();
    f[kAgentField] = m_net->GetAgent();
    f[kServiceAddressField] = std::string(service.secure && service.host[0] ? "https://" : "") + service.host;
    f[kServicePortField] = std::to_string(service.port);
  }
  return VlxEncodeFields(f);
}

bool VlxCrashDump::DecodeSetup(const std::string& setup, std::string* agent, std::string* address, int* port,
                               bool* net) {
  std::vector<std::string> f;
  // A field count other than kSetupFieldCount is rejected before any member is touched.
  if (!VlxDecodeFields(setup, &f) || f.size() != kSetupFieldCount) return false;
  Copy(m_reportPath, sizeof(m_reportPath), f[kReportPathField].c_str());
  Copy(m_programName, sizeof(m_programName), f[kProgramNameField].c_str());
  Copy(m_programVersion, sizeof(m_programVersion), f[kProgramVersionField].c_str());
  Copy(m_platform, sizeof(m_platform), f[kPlatformField].c_str());
  Copy(m_language, sizeof(m_language), f[kLanguageField].c_str());
  for (int i = 0; i < kTextCount; ++i) Copy(m_texts[i], sizeof(m_texts[i]), f[kFirstTextField + i].c_str());
  Copy(m_osText, sizeof(m_osText), f[kOsTextField].c_str());
  Copy(m_module, sizeof(m_module), f[kModuleField].c_str());
  // Networking is on exactly when an agent was encoded; EncodeSetup leaves the agent empty without
  // a net manager.
  m_devices = f[kDevicesField];
  *net = !f[kAgentField].empty();
  *agent = f[kAgentField];
  *address = f[kServiceAddressField];
  *port = std::atoi(f[kServicePortField].c_str());
  return true;
}

LONG VlxCrashDump::HandleSignal(EXCEPTION_POINTERS* info) {
  // Only system calls and plain reads of memory prepared at Install until
  // the callbacks: a crash inside the allocator or stdio leaves their
  // locks taken. The callbacks are the application's and may need those
  // locks; the report process goes on without them after a while, and
  // the watchdog ends this process if they hang (the report process then
  // sees the ready pipe close and goes on at once).
  VlxCrashRecord record;
  // The record carries m_mode, so the report process uses the same dialog mode.
  VlxFillCrashRecord(info, m_mode, &record);
  // -1 when there is no file manager or the report process could not be started.
  const pid_t reporter = m_files ? m_handover.StartReport(record) : -1;
  // Without a report process the report is tried here, as a last resort
  // that a lock the crash left taken can stop.
  if (m_files && reporter < 0) return HandleException(info);
  // A 30-second alarm bounds the backtrace and the before-report callbacks; alarm(0) cancels it
  // once they return.
  alarm(30);
  VlxAddBacktrace(&record);
  // The handover's copy of the record gets the backtrace before any callback runs, so the report
  // has it even if a callback hangs.
  m_handover.UpdateRecord(record);
  for (std::uint32_t i = 0; i < m_callbacks.GetCount(); ++i) m_callbacks[i]->OnBeforeReport();
  alarm(0);
  if (!m_files) return EXCEPTION_EXECUTE_HANDLER;
  // The report process is told to go on only after the callbacks; until then it waits in
  // WaitReady.
  m_handover.SignalReady();
  // Returns only when the report process is done, so the after-report callbacks follow the report.
  VlxCrashHandover::WaitReport(reporter);
  // The after-report callbacks get their own 120-second alarm.
  alarm(120);
  for (std::uint32_t i = 0; i < m_callbacks.GetCount(); ++i) m_callbacks[i]->OnAfterReport();
  alarm(0);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool VlxCrashDump::RunReportProcess(int argc, char** argv, int* exitCode) {
  int state = -1, log = -1, ready = -1;
  // On false, argv is not a report process's command line and *exitCode is untouched; from here on
  // the result is true, with exit code 1 until the report is made.
  if (!VlxCrashHandover::ParseArguments(argc, argv, &state, &log, &ready)) return false;
  *exitCode = 1;
  std::string setup, agent, address;
  VlxCrashRecord crash;
  int port = 0;
  bool hasNet = false;
  VlxCrashDump* dump = Instance();
  // The application hides its window and adds the backtrace first; a
  // callback that hangs in the crashed process must not keep the report
  // from being made.
  VlxCrashHandover::WaitReady(ready, 10);
  // A bad state or setup ends the report process with exit code 1 and no report.
  if (!VlxCrashHandover::ReadState(state, &setup, &crash) || !dump->DecodeSetup(setup, &agent, &address, &port, &hasNet))
    return true;
  // The crashed process's log, which SaveReport writes after the report text.
  const std::string logText = VlxCrashHandover::ReadAll(log);
  // Managers for this process only: dump points at them during Report and is cleared afterwards,
  // since they end with this function.
  VlxFileManagerWINAPI files;
  VlxNetManager net(agent.c_str());
  dump->m_files = &files;
  dump->m_net = nullptr;
  // The network is used only when an agent was encoded and both the endpoint and the net manager
  // start; otherwise SendReport fails for lack of m_net and the report is only saved.
  if (hasNet && SUCCEEDED(SetServiceEndpoint(address.c_str(), std::uint16_t(port))) && SUCCEEDED(net.Init()))
    dump->m_net = &net;
  dump->m_mode = crash.mode;
  // Rebuilt from the crash record, with the signal number and the fault address as its two
  // parameters.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = crash.code;
  record.ExceptionFlags = crash.flags;
  record.ExceptionAddress = reinterpret_cast<void*>(std::uintptr_t(crash.address));
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = std::uintptr_t(crash.signal);
  record.ExceptionInformation[1] = std::uintptr_t(crash.faultAddress);
  dump->Report(&record, &crash, DWORD(crash.processId), logText);
  dump->m_files = nullptr;
  dump->m_net = nullptr;
  if (hasNet) net.Shutdown();
  *exitCode = 0;
  return true;
}

int VlxCrashDump::GetOperatingSystemText(char text[512]) {
  text[0] = '\0';
  utsname u{};
  if (uname(&u) != 0) return 0;
  std::string pretty;
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      // 12 is the length of "PRETTY_NAME="; surrounding quotes are stripped, and a later
      // PRETTY_NAME line replaces an earlier one.
      pretty = line.substr(12);
      if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\'')) pretty = pretty.substr(1, pretty.size() - 2);
    }
  }
  // Without os-release or a PRETTY_NAME line, the kernel's sysname is used.
  if (pretty.empty()) pretty = u.sysname;
  // The text ends in a newline, which Configure removes.
  std::snprintf(text, 512, "%s (%s %s %s)\n", pretty.c_str(), u.sysname, u.release, u.machine);
  return 1;
}

void VlxCrashDump::AppendExceptionRecord(const EXCEPTION_RECORD* record, VlxMemoryContainer* report) {
  // A nested chain is short; a cycle must not loop forever.
  for (int depth = 0; record && depth < 16; record = record->ExceptionRecord, ++depth) {
    // 64 bytes hold the longest name and the hex fallback for unknown codes.
    char name[64];
    switch (record->ExceptionCode) {
      case EXCEPTION_ACCESS_VIOLATION: std::snprintf(name, sizeof(name), "AccessViolation"); break;
      case EXCEPTION_IN_PAGE_ERROR: std::snprintf(name, sizeof(name), "PageError"); break;
      case EXCEPTION_NONCONTINUABLE_EXCEPTION: std::snprintf(name, sizeof(name), "NoncontinobleException"); break;
      case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: std::snprintf(name, sizeof(name), "ArrayBoundsExceeded"); break;
      case EXCEPTION_INT_DIVIDE_BY_ZERO: std::snprintf(name, sizeof(name), "DevideByZero"); break;
      case EXCEPTION_STACK_OVERFLOW: std::snprintf(name, sizeof(name), "StackOverflow"); break;
      default: std::snprintf(name, sizeof(name), "UnknownExceptionCode(0x%08x)", record->ExceptionCode); break;
    }
    Appendf(report, "ExceptionCode:\t\t%s\n", name);
    Appendf(report, "ExceptionFlags:\t\t0x%08x\n", record->ExceptionFlags);
    Appendf(report, "Address:\t\t0x%016llx\n\n",
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record->ExceptionAddress)));
  }
}

void VlxCrashDump::AppendModuleList(DWORD processId, VlxMemoryContainer* report) {
  Appendf(report, "Process ID:\t\t0x%08X\n\n", processId);
  // This process lists its modules through the loader; another process's modules come from its
  // maps file.
  if (processId == DWORD(getpid())) {
    std::pair<VlxMemoryContainer*, int> state{report, 0};
    dl_iterate_phdr(ListModule, &state);
    return;
  }
  // Each file's first mapping is where it was loaded.
  int number = 0;
  std::vector<std::string> seen;
  for (const Mapping& m : ReadMappings(processId)) {
    // Only a mapping at file offset 0 starts a module, and each path is listed once, so a file's
    // later segments are skipped.
    if (m.offset != 0 || std::find(seen.begin(), seen.end(), m.path) != seen.end()) continue;
    seen.push_back(m.path);
    Appendf(report, "Module %d", ++number);
    Appendf(report, "\t\t%s\n", m.path.c_str());
    Appendf(report, "Base address:\t\t0x%016llx\n", m.start);
    report->Append("\n");
  }
}

void VlxCrashDump::AppendCrashDetails(const VlxCrashRecord& crash, DWORD processId, VlxMemoryContainer* report) {
  int names = 0;
  const char* const* name = VlxCrashRegisterNames(&names);
  if (crash.registerCount > 0) {
    report->Append("Registers:\n");
    // Registers beyond the names VlxCrashRegisterNames knows are not printed.
    for (int i = 0; i < crash.registerCount && i < names; ++i)
      Appendf(report, "%s\t\t0x%016llx\n", name[i], static_cast<unsigned long long>(crash.registers[i]));
    report->Append("\n");
  }
  if (crash.frameCount <= 0) return;
  const std::vector<Mapping> maps = ReadMappings(processId);
  report->Append("Backtrace:\n");
  // Stops at kMaxFrames even when frameCount is larger.
  for (int i = 0; i < crash.frameCount && i < VlxCrashRecord::kMaxFrames; ++i) {
    const unsigned long long at = crash.frames[i];
    const Mapping* in = nullptr;
    for (const Mapping& m : maps)
      if (at >= m.start && at < m.end) in = &m;
    if (in) {
      const std::size_t slash = in->path.rfind('/');
      // A frame inside a file mapping prints as file name plus offset into the file: address
      // 0x7f0000001234 in a mapping starting at 0x7f0000001000 with offset 0x2000 gives +0x2234.
      Appendf(report, "%2d 0x%016llx %s+0x%llx\n", i, at, in->path.c_str() + (slash == std::string::npos ? 0 : slash + 1),
              at - in->start + in->offset);
    } else {
      Appendf(report, "%2d 0x%016llx\n", i, at);
    }
  }
  report->Append("\n");
}

// Devices come from sysfs: DMI for the computer, numbered cpu folders, drm cards whose names have
// no '-', usbmisc lp devices and every net interface.
void VlxCrashDump::AppendDeviceList(VlxMemoryContainer* report) {
  const std::string vendor = ReadFirstLine("/sys/class/dmi/id/sys_vendor");
  const std::string product = ReadFirstLine("/sys/class/dmi/id/product_name");
  AppendDevice(report, "Computer", "/sys/class/dmi/id", product, ReadFirstLine("/sys/class/dmi/id/product_version"),
               vendor);
  const std::string model = CpuModel();
  for (const std::string& cpu : ListDir("/sys/devices/system/cpu", [](const char* n) {
         // "cpu" followed by a digit, so cpufreq and cpuidle are left out.
         return std::strncmp(n, "cpu", 3) == 0 && n[3] >= '0' && n[3] <= '9';
       })) {
    AppendDevice(report, "Processor", "/sys/devices/system/cpu/" + cpu, model, cpu, std::string());
  }
  for (const std::string& card : ListDir("/sys/class/drm", [](const char* n) {
         return std::strncmp(n, "card", 4) == 0 && !std::strchr(n, '-');
       })) {
    const std::string path = "/sys/class/drm/" + card;
    AppendDevice(report, "Display", path, ReadFirstLine(path + "/device/device"), card,
                 ReadFirstLine(path + "/device/vendor"));
  }
  for (const std::string& lp : ListDir("/sys/class/usbmisc", [](const char* n) { return std::strncmp(n, "lp", 2) == 0; })) {
    const std::string path = "/sys/class/usbmisc/" + lp;
    AppendDevice(report, "Printer", path, ReadFirstLine(path + "/device/interface"), lp,
                 ReadFirstLine(path + "/device/../manufacturer"));
  }
  for (const std::string& net : ListDir("/sys/class/net", [](const char*) { return true; })) {
    const std::string path = "/sys/class/net/" + net;
    AppendDevice(report, "Net", path, ReadFirstLine(path + "/address"), net, ReadFirstLine(path + "/device/vendor"));
  }
}

// Tries Error00.log to Error99.log in the folder, adding a '/' when needed, and returns the first
// that does not exist; E_FAIL when all 100 exist or the name does not fit 512 bytes.
HRESULT VlxCrashDump::NextReportPath(const char* folder, char path[512]) {
  path[0] = '\0';
  std::string dir = folder ? folder : "";
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (int n = 0; n < 100; ++n) {
    char candidate[600];
    std::snprintf(candidate, sizeof(candidate), "%sError%02d.log", dir.c_str(), n);
    struct stat st;
    // Any stat failure counts as a free name; O_EXCL in SaveReport still refuses one that exists.
    if (stat(candidate, &st) != 0) {
      if (std::strlen(candidate) >= 512) return E_FAIL;
      std::memcpy(path, candidate, std::strlen(candidate) + 1);
      return S_OK;
    }
  }
  return E_FAIL;
}

bool VlxCrashDump::SaveReport(VlxMemoryContainer* report, const std::string& log) {
  // A new file only: a report never overwrites an earlier one. When the
  // name was taken since start (another instance crashed too), the next
  // free number in the same folder is used.
  std::string path = m_reportPath;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) {
    const std::size_t slash = path.rfind('/');
    char next[512];
    if (SUCCEEDED(NextReportPath(slash == std::string::npos ? "." : path.substr(0, slash).c_str(), next))) {
      path = next;
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
  }
  if (fd < 0) return false;
  bool ok = true;
  // Retries after EINTR and continues after partial writes; any other failure or a zero-byte write
  // marks the save failed, and later writes are skipped.
  const auto writeAll = [&](const char* p, std::size_t n) {
    while (ok && n > 0) {
      const ssize_t w = write(fd, p, n);
      if (w <= 0) {
        if (w < 0 && errno == EINTR) continue;
        ok = false;
        break;
      }
      p += w;
      n -= std::size_t(w);
    }
  };
  for (std::uint32_t i = 0; i < report->GetCount(); ++i) {
    std::uint32_t n = 0;
    const char* chunk = report->GetChunk(i, &n);
    writeAll(chunk, n);
  }
  writeAll(log.data(), log.size());
  // fsync and close failures count too, so an error reported only at flush still fails the save.
  if (fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  // m_written holds the path actually used, which may be the next free number rather than
  // m_reportPath.
  if (ok) Copy(m_written, sizeof(m_written), path.c_str());
  return ok;
}

// E_FAIL without a net manager, as in a report process whose network did not start.
HRESULT VlxCrashDump::SendReport(std::uint64_t address, VlxMemoryContainer* report) {
  if (!m_net) return E_FAIL;
  VlxNetFeedback feedback(m_net, nullptr, m_programName, m_programVersion, m_language, "");
  HRESULT hr = feedback.ConnectToService();
  if (FAILED(hr)) return hr;
  hr = feedback.SendBugReport(address, report);
  // Any success code from SendBugReport becomes S_OK.
  return FAILED(hr) ? hr : S_OK;
}

void VlxCrashDump::ShowResult(bool sending, bool sent, bool saved) {
  std::string text;
  // Text 8 (with the path) or 10 when not sending, 9 when sent, 11 (with the path) or 12 when the
  // send failed; text 13 titles the box.
  if (!sending) text = saved ? FillPath(m_texts[8], m_written) : m_texts[10];
  else if (sent) text = m_texts[9];
  else text = saved ? FillPath(m_texts[11], m_written) : m_texts[12];
  MessageBoxA(nullptr, text.c_str(), m_texts[13], MB_OK);
}

LONG VlxCrashDump::HandleException(EXCEPTION_POINTERS* info) {
  for (std::uint32_t i = 0; i < m_callbacks.GetCount(); ++i) m_callbacks[i]->OnBeforeReport();
  // Without a file manager only the before-report callbacks run.
  if (!m_files) return EXCEPTION_EXECUTE_HANDLER;
  // In-process report: the log is the error log's memory text and there is no crash record, so
  // registers and backtrace are left out.
  Report(info ? info->ExceptionRecord : nullptr, nullptr, DWORD(getpid()), VlxErrorLog::Instance()->GetMemoryText());
  alarm(120);
  for (std::uint32_t i = 0; i < m_callbacks.GetCount(); ++i) m_callbacks[i]->OnAfterReport();
  alarm(0);
  return EXCEPTION_EXECUTE_HANDLER;
}

void VlxCrashDump::Report(const EXCEPTION_RECORD* record, const VlxCrashRecord* crash, DWORD processId,
                          const std::string& log) {
  VlxMemoryContainer report;
  // Modes other than the three below send without asking.
  bool sending = true;
  std::string first = m_texts[1];
  first += "\n\n";
  switch (m_mode) {
    case kAskToSend:
      // Any result other than No sends, including 0 from a box that could not be shown.
      sending = MessageBoxA(nullptr, (first + m_texts[4]).c_str(), m_texts[0], MB_YESNO) != IDNO;
      break;
    case kTellAndSend:
      MessageBoxA(nullptr, (first + m_texts[3]).c_str(), m_texts[0], MB_OK);
      break;
    case kTellAndSave:
      MessageBoxA(nullptr, (first + m_texts[2]).c_str(), m_texts[0], MB_OK);
      sending = false;
      break;
    default:
      break;
  }

  // The wait window stands while the report is written and sent, and is
  // gone before the result box, which would otherwise sit behind it.
  auto wait = std::make_unique<VlxWaitWindow>(m_texts[5], sending ? m_texts[7] : m_texts[6]);
  // Nothing from here on waits without end: the send has the network's
  // time-outs, and the watchdog ends the process if anything else hangs.
  alarm(120);
  Appendf(&report, "Application:\t\t%s %s\n", m_programName, m_programVersion);
  Appendf(&report, "Module:\t\t\t%s\n", m_module);
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The time is left empty when localtime_r fails.
  if (localtime_r(&now, &local)) std::strftime(when, sizeof(when), "%a %b %e %H:%M:%S %Y\n", &local);
  Appendf(&report, "Time:\t\t\t%s\n", when);
  report.Append("SystemInformation:\n");
  Appendf(&report, "OperationSystem:        %s\n\n", m_osText);
  AppendExceptionRecord(record, &report);
  if (crash) AppendCrashDetails(*crash, processId, &report);
  AppendModuleList(processId, &report);
  // The device list gathered at Configure closes the report.
  report.Append(m_devices.c_str());

  // Saved before sending, so the file exists even if the send runs into the alarm.
  const bool saved = SaveReport(&report, log);
  bool sent = false;
  if (sending) {
    // The crash address goes with the report, or 0 when there is no record.
    const auto address = record ? reinterpret_cast<std::uintptr_t>(record->ExceptionAddress) : 0;
    sent = SUCCEEDED(SendReport(address, &report));
  }
  alarm(0);
  wait.reset();
  ShowResult(sending, sent, saved);
}
