/*
 * Turns the process arguments into one project path: they are joined with single spaces, and a
 * relative result is prefixed with the starting folder, for example "./p.ovp" in "/home/u" gives
 * "/home/u/p.ovp".
 */
#include "app/CommandLine.h"

std::string ProjectPathFromCommandLine(int argc, const char* const* argv, const std::string& currentFolder) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  // Empty, absolute, or with no folder to prefix: returned as joined.
  if (line.empty() || line[0] == '/' || currentFolder.empty()) return line;
  std::string absolute = currentFolder;
  if (absolute.back() != '/') absolute += '/';
  // "./name" reads better without its "./".
  std::string relative = line;
  while (relative.rfind("./", 0) == 0) relative.erase(0, 2);
  return absolute + relative;
}
