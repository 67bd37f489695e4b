// Byte-level helpers of the result-file writer tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FullDisk.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace result_file_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFileBytes(const std::string& path) {
  const std::string s = TempDir::Read(path);
  return Bytes(s.begin(), s.end());
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  TempDir::Write(path, std::string(bytes.begin(), bytes.end()));
}

// Names of the files in `folder`, sorted (to see that no new file is left).
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace result_file_test
