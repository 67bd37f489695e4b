/*
 * Implements the process-wide log. Each line is formatted, ended with a newline and appended to an
 * in-memory copy. When its level is at or below the set level and a path was chosen, it is also
 * appended to the log file, tab-indented by the calling thread's open scopes. A scope logs its
 * name and pushes itself on a per-thread, per-log stack when built, and Leave logs "/name" and
 * pops. The mutex must be recursive because PushScope and PopScope call Log while holding it.
 */
#include "framework/VlxErrorLog.h"

#include <unistd.h>

#include "framework/VlxArray.h"
#include "framework/VlxBaseFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

using ScopeStack = VlxArray<VlxErrorLog::ErrorLogStack*, true>;

// Open scopes of the calling thread, per log. Scopes nest on the thread
// that opens them, so the print worker's scopes never indent or close the
// main thread's.
ScopeStack& Scopes(const VlxErrorLog* log) {
  // One map per thread; operator[] adds an empty stack the first time a log is seen.
  thread_local std::unordered_map<const VlxErrorLog*, ScopeStack> stacks;
  return stacks[log];
}

}  // namespace

VlxErrorLog* VlxErrorLog::Instance() {
  static VlxErrorLog log;
  return &log;
}

VlxErrorLog::ErrorLogStack::ErrorLogStack(const char* name) {
  std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
  VlxErrorLog::Instance()->PushScope(this);
  m_active = 1;
}

void VlxErrorLog::ErrorLogStack::Leave() {
  // Lets a second Leave do nothing instead of popping another scope.
  if (!m_active) return;
  m_active = 0;
  VlxErrorLog::Instance()->PopScope();
}

int VlxErrorLog::SetFileName(int, const char* directory) {
  std::string dir = directory ? directory : "";
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_path.clear();
  // Bounded so a folder full of old logs cannot stall the start.
  for (int n = 0; n < 100000; ++n) {
    char name[32];
    // Takes the first name that does not exist (Log00.txt, Log01.txt, and Log100.txt after
    // Log99.txt); lstat counts a dangling link as taken. If every name exists, m_path stays empty
    // and file logging is off.
    std::snprintf(name, sizeof name, "Log%02d.txt", n);
    std::string candidate = dir + name;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0) {
      m_path = candidate;
      break;
    }
  }
  return 0;
}

void VlxErrorLog::SetLevel(int level) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_level = level;
}

int VlxErrorLog::GetLevel() const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_level;
}

int VlxErrorLog::Log(int level, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  LogV(level, format, args);
  va_end(args);
  return 0;
}

int VlxErrorLog::LogV(int level, const char* format, std::va_list args) {
  if (!format) return 0;
  char small[1024];
  std::vector<char> large;
  char* text = small;
  std::va_list copy;
  va_copy(copy, args);
  // Formats from a copy so `args` is still usable for the second pass.
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return 0;
  // Two spare bytes for an added newline and terminator: a 1023-character text moves to the large
  // buffer, while 1022 fits.
  if (static_cast<std::size_t>(n) + 2 > sizeof small) {
    try {
      large.resize(static_cast<std::size_t>(n) + 2);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    std::vsnprintf(large.data(), large.size(), format, args);
    text = large.data();
  }
  // An empty text becomes a single newline.
  if (n == 0 || text[n - 1] != '\n') {
    text[n++] = '\n';
    text[n] = '\0';
  }

  std::lock_guard<std::recursive_mutex> hold(m_lock);
  try {
    m_memory.Append(text, static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    // Out of memory the line still reaches the file, when it goes there.
  }
  // The memory copy keeps every level; only the file is filtered.
  if (level > m_level || m_path.empty()) return 0;
  // Opened and closed for each line, so nothing stays buffered in an open stream.
  std::FILE* f = std::fopen(m_path.c_str(), "ae");
  if (!f) return 0;
  WriteIndent(f);
  std::fwrite(text, 1, static_cast<std::size_t>(n), f);
  // An error line must survive a crash or power cut that may follow it.
  if (level <= kErrorLevel && std::fflush(f) == 0) ::fsync(fileno(f));
  std::fclose(f);
  return 0;
}

void VlxErrorLog::PushScope(ErrorLogStack* scope) {
  if (!scope) return;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Logged before the push so the opening line sits at the outer depth; PopScope removes before
  // logging so the closing line matches it.
  Log(5, "%s", scope->GetName());
  try {
    Scopes(this).Add(scope);
  } catch (const std::bad_alloc&) {
  }
}

void VlxErrorLog::PopScope() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  ScopeStack& scopes = Scopes(this);
  if (scopes.GetCount() == 0) return;
  ErrorLogStack* scope = scopes.RemoveAt(scopes.GetCount() - 1);
  Log(5, "/%s", scope->GetName());
}

void VlxErrorLog::WriteIndent(std::FILE* stream) {
  if (!stream) return;
  for (std::uint32_t i = Scopes(this).GetCount(); i > 0; --i) std::fputc('\t', stream);
}

int VlxErrorLog::GetScopeDepth() const { return static_cast<int>(Scopes(this).GetCount()); }

HRESULT VlxErrorLog::WriteMemoryTo(VlxBaseFile* file) {
  if (!file) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  HRESULT hr = S_OK;
  // Stops at the first failing write and returns its result.
  m_memory.ForEachPiece([&](const char* text, std::size_t length) {
    hr = file->Write(text, 1, static_cast<std::uint32_t>(length));
    return SUCCEEDED(hr);
  });
  return hr;
}

HRESULT VlxErrorLog::AppendMemoryTo(VlxMemoryContainer* out) {
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  HRESULT hr = S_OK;
  m_memory.ForEachPiece([&](const char* text, std::size_t length) {
    hr = out->Append(text, static_cast<std::uint32_t>(length));
    return SUCCEEDED(hr);
  });
  return hr;
}

HRESULT VlxErrorLog::SetMemoryMirror(int fd) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_memory.SetMirror(fd) ? S_OK : E_FAIL;
}

std::string VlxErrorLog::GetMemoryText() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  try {
    return m_memory.GetText();
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}
