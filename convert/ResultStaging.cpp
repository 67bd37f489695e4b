#include "convert/ResultStaging.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/win32/OsError.h"

ResultStaging::ResultStaging(std::uint32_t runNumber) : m_runNumber(runNumber) {}

ResultStaging::~ResultStaging() { Discard(); }

std::string ResultStaging::Add(const std::string& finalPath) {
  const std::size_t slash = finalPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  char tag[64];
  std::snprintf(tag, sizeof tag, ".staging-%ld-%u-%zu", long(::getpid()), m_runNumber,
                m_entries.size());
  std::string staging = folder + "." + name + tag;
  m_entries.push_back({staging, finalPath});
  return staging;
}

HRESULT ResultStaging::Commit() {
  HRESULT first = S_OK;
  for (Entry& e : m_entries) {
    if (e.staging.empty()) continue;
    if (first == S_OK && std::rename(e.staging.c_str(), e.final.c_str()) != 0) {
      first = HResultFromErrno(errno);
    }
    if (first != S_OK) std::remove(e.staging.c_str());
    e.staging.clear();
  }
  return first;
}

void ResultStaging::Discard() {
  for (Entry& e : m_entries) {
    if (e.staging.empty()) continue;
    std::remove(e.staging.c_str());
    e.staging.clear();
  }
}

std::vector<std::string> ResultStaging::GetFinalPaths() const {
  std::vector<std::string> paths;
  for (const Entry& e : m_entries) paths.push_back(e.final);
  return paths;
}
