/*
 * Splits zenity's multi-file answer at the separator, then rejoins neighbouring pieces until the
 * joined text names something lstat finds, so a file name that itself holds the separator comes
 * back whole.
 */
#include "platform/comdlg/ZenityChoice.h"

#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> SplitChoice(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(kZenityChoiceSeparator, at);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> paths;
  std::string current;
  bool open = false;
  for (const std::string& piece : pieces) {
    current = open ? current + kZenityChoiceSeparator + piece : piece;
    open = true;
    // lstat, so a dangling symlink counts as existing; for example pieces "a" and "b", where only
    // "a" plus separator plus "b" exists, give one path.
    if (Exists(current)) {
      paths.push_back(current);
      open = false;
    }
  }
  if (open) paths.push_back(current);  // keep what remains as it came
  return paths;
}
