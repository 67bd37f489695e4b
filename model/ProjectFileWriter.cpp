/*
 * Writes a project file through a VlxRawFile created anew. The first failed write is kept in
 * m_failure, so every later WriteAt returns it and Commit abandons the file instead of finishing
 * it. Two process-wide atomic counters let tests make writes fail as on a full disk once a byte
 * limit is passed.
 */
#include "model/ProjectFileWriter.h"

#include <algorithm>
#include <atomic>

#include "framework/VlxRawFile.h"
#include "platform/win32/OsError.h"

namespace {
// A negative g_failAfter switches the limit off. g_written counts the bytes of all writers since
// the last FailWritesAfter.
std::atomic<std::int64_t> g_failAfter{-1};
std::atomic<std::int64_t> g_written{0};
}  // namespace

void ProjectFileWriter::FailWritesAfter(std::int64_t bytes) {
  g_written = 0;
  g_failAfter = bytes;
}

ProjectFileWriter::ProjectFileWriter() = default;

ProjectFileWriter::~ProjectFileWriter() { Abandon(); }

HRESULT ProjectFileWriter::Open(const char* target) {
  m_failure = S_OK;
  m_file = std::make_unique<VlxRawFile>(target, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  if (!m_file->Open()) {
    m_file.reset();
    const DWORD error = GetLastError();
    // An open that fails without leaving an OS error is still reported, as access denied, never as
    // S_OK.
    return error == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : HRESULT_FROM_WIN32(error ? error : ERROR_ACCESS_DENIED);
  }
  return S_OK;
}

HRESULT ProjectFileWriter::WriteAt(std::uint64_t at, const void* data, std::uint64_t count) {
  if (!m_file) return E_FAIL;
  if (FAILED(m_failure)) return m_failure;
  if (!m_file->Seek(static_cast<LONGLONG>(at))) return m_failure = E_FAIL;
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    // Pieces of at most 2^30 bytes keep each count within a DWORD; a 3 GiB write takes three
    // pieces.
    DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(count, 1u << 30));
    const std::int64_t limit = g_failAfter.load();
    if (limit >= 0 && g_written.load() + static_cast<std::int64_t>(piece) > limit) return m_failure = STG_E_MEDIUMFULL;
    HRESULT hr = m_file->Write(p, piece);
    if (FAILED(hr)) return m_failure = hr;
    g_written += piece;
    p += piece;
    count -= piece;
  }
  return S_OK;
}

HRESULT ProjectFileWriter::Commit() {
  if (!m_file) return E_FAIL;
  if (FAILED(m_failure)) {
    Abandon();
    return m_failure;
  }
  HRESULT hr = m_file->Finish();
  m_file.reset();
  return hr;
}

void ProjectFileWriter::Abandon() {
  if (m_file) m_file->Abandon();
  m_file.reset();
}
