/*
 * Builds and parses the names of a run's private staging files: the mark, a 16-digit lowercase
 * hexadecimal token, and a suffix for the kind. ParseStagingFileName gives back the token, kind
 * and index of any name StagingFileName makes from a NewStagingToken token and an index of at most
 * nine digits.
 */
#include "convert/StagingNames.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr char kMark[] = ".orvalen-";
// 9, the mark's length without its terminating null.
constexpr std::size_t kMarkSize = sizeof kMark - 1;
constexpr std::size_t kTokenSize = 16;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string NewStagingToken() {
  std::uint64_t bits = 0;
  // getrandom with flags 0 may fail or return fewer bytes; two draws of std::random_device then
  // fill the 64 bits instead.
  if (::getrandom(&bits, sizeof bits, 0) != ssize_t(sizeof bits)) {
    std::random_device device;
    bits = (std::uint64_t(device()) << 32) ^ device();
  }
  char token[kTokenSize + 1];
  // %016llx pads with zeros to exactly 16 lowercase digits, the only form the parser takes: 0x2a
  // becomes 000000000000002a.
  std::snprintf(token, sizeof token, "%016llx", static_cast<unsigned long long>(bits));
  return token;
}

std::string StagingFileName(const std::string& token, StagingFileKind kind, std::size_t index) {
  std::string name = kMark + token;
  switch (kind) {
    case StagingFileKind::kLock: return name + ".lock";
    case StagingFileKind::kRecord: return name + ".commit";
    case StagingFileKind::kUndo: return name + ".undo";
    // The index is plain decimal without padding: index 12 gives .orvalen-<token>-12.new.
    case StagingFileKind::kStaged: return name + "-" + std::to_string(index) + ".new";
    case StagingFileKind::kAside: return name + "-" + std::to_string(index) + ".old";
  }
  // Reached only for a value outside the enumerators.
  return name;
}

bool ParseStagingFileName(const std::string& name, std::string* token, StagingFileKind* kind, std::size_t* index) {
  // The length check makes the token's 16 characters safe to index; each suffix is then matched
  // exactly.
  if (name.compare(0, kMarkSize, kMark) != 0 || name.size() < kMarkSize + kTokenSize + 4) return false;
  for (std::size_t i = kMarkSize; i < kMarkSize + kTokenSize; ++i)
    if (!IsLowerHex(name[i])) return false;
  const std::string rest = name.substr(kMarkSize + kTokenSize);
  *index = 0;
  if (rest == ".lock") {
    *kind = StagingFileKind::kLock;
  } else if (rest == ".commit") {
    *kind = StagingFileKind::kRecord;
  } else if (rest == ".undo") {
    *kind = StagingFileKind::kUndo;
  } else {
    // "-<n>.new" or "-<n>.old", n without leading zeros.
    if (rest.size() < 6 || rest[0] != '-') return false;
    // Safe because rest has at least 6 characters here.
    const std::string ending = rest.substr(rest.size() - 4);
    if (ending == ".new") *kind = StagingFileKind::kStaged;
    else if (ending == ".old") *kind = StagingFileKind::kAside;
    else return false;
    // What lies between the dash and the 4-character ending: for "-12.new", rest has 7 characters
    // and digits is rest.substr(1, 2), "12".
    const std::string digits = rest.substr(1, rest.size() - 5);
    // At most nine digits keeps the value below 10^9, within std::stoul's range; no leading zero
    // gives each index exactly one name.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return false;
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    *index = std::stoul(digits);
  }
  *token = name.substr(kMarkSize, kTokenSize);
  return true;
}
