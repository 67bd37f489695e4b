// A commit record lies in a folder others may write into, so any bytes can
// stand in it: reading must give a record that is cut, foreign, or whole
// with plain names and identities that write back to the same record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "convert/CommitRecord.h"
#include "convert/StagingNames.h"

namespace {

const std::string kToken = "0123456789abcdef";

std::string NewFolder() {
  char dir[] = "/tmp/orvalen-fuzz-commit-XXXXXX";
  if (!::mkdtemp(dir)) std::abort();
  return std::string(dir) + "/";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = NewFolder(), out = NewFolder();
  const std::string path = in + StagingFileName(kToken, StagingFileKind::kRecord);
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::vector<CommitEntry> entries;
  if (ReadCommitRecord(in, kToken, &entries) != CommitRecordState::kWhole) {
    if (!entries.empty()) __builtin_trap();
    return 0;
  }
  for (const CommitEntry& e : entries)
    if (e.name.empty() || e.name.find('/') != std::string::npos || e.name == "." || e.name == "..") __builtin_trap();
  // What was read writes back as the very same record.
  const std::string copy = out + StagingFileName(kToken, StagingFileKind::kRecord);
  ::unlink(copy.c_str());
  if (WriteCommitRecord(out, kToken, entries, FolderAccess()) != S_OK) __builtin_trap();
  std::vector<CommitEntry> again;
  if (ReadCommitRecord(out, kToken, &again) != CommitRecordState::kWhole || again.size() != entries.size())
    __builtin_trap();
  if (ReadAll(copy) != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();
  return 0;
}
