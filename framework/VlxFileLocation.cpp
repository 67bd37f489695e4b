/*
 * Keeps an ordered list of folder prefixes and resolves a bare file name to the first folder where
 * folder plus name exists on disk. AddFileDirectory reduces a file path to its folder and hands it
 * to AddDirectory, and FindFile walks the folders in insertion order.
 */
#include "framework/VlxFileLocation.h"

#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>

HRESULT VlxFileLocation::AddDirectory(const char* folder) {
  if (!folder) return E_POINTER;
  std::size_t n = std::strlen(folder);
  // 511 leaves room in the 512-byte path for the terminator, which the zero-initialised record
  // already holds.
  if (n > 511) return E_INVALIDARG;
  FILE_LOCATION_DESCRIPTION d{};
  std::memcpy(d.path, folder, n);
  try {
    m_folders.Add(d);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT VlxFileLocation::AddFileDirectory(const char* filePath) {
  if (!filePath) return E_POINTER;
  // Either separator may end the folder, and the later one wins, so a/b\c.png gives the folder
  // a/b\.
  const char* slash = std::strrchr(filePath, '/');
  const char* back = std::strrchr(filePath, '\\');
  if (!slash || (back && back > slash)) slash = back;
  std::string folder = slash ? std::string(filePath, slash + 1) : std::string();
  return AddDirectory(folder.c_str());
}

HRESULT VlxFileLocation::FindFile(const char* name, char* out) {
  if (!out) return E_POINTER;
  out[0] = '\0';
  if (!name) return E_POINTER;
  for (std::uint32_t i = 0; i < m_folders.GetCount(); ++i) {
    std::string candidate = m_folders[i].path;
    // An empty folder gets no separator, so the name is looked up relative to the current
    // directory.
    if (!candidate.empty() && candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
    candidate += name;
    // The result would not fit the caller's 512-byte buffer, so this folder is skipped.
    if (candidate.size() > 511) continue;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0) {
      std::memcpy(out, candidate.c_str(), candidate.size() + 1);
      return S_OK;
    }
  }
  return E_FAIL;
}
