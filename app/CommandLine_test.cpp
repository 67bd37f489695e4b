/*
 * Drives ProjectPathFromCommandLine with a table of argument lists, starting folders and expected
 * paths. The rows cover an empty line, absolute and relative paths, a folder with and without a
 * trailing '/', the root folder, a leading "./" and "../", and names split over several arguments.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ProjectPathFromCommandLine, RelativePathsBecomeAbsoluteAndArgumentsJoin) {
  const struct {
    std::vector<const char*> args;
    const char* folder;
    const char* path;
  } cases[] = {
      {{"orvalen"}, "/home/u", ""},
      {{"orvalen", "/abs/p.ovp"}, "/home/u", "/abs/p.ovp"},
      {{"orvalen", "rel/p.ovp"}, "/home/u", "/home/u/rel/p.ovp"},
      {{"orvalen", "p.ovp"}, "/home/u/", "/home/u/p.ovp"},
      {{"orvalen", "./p.ovp"}, "/home/u", "/home/u/p.ovp"},
      {{"orvalen", "../up/p.ovp"}, "/home/u", "/home/u/../up/p.ovp"},
      {{"orvalen", "my", "project.ovp"}, "/home/u", "/home/u/my project.ovp"},
      {{"orvalen", "/abs/my", "project.ovp"}, "/home/u", "/abs/my project.ovp"},
      {{"orvalen", "rel.ovp"}, "/", "/rel.ovp"},
  };
  // argv[0] stands for the program name and is skipped by the function; the failure message shows
  // the first real argument.
  for (const auto& c : cases) {
    EXPECT_EQ(ProjectPathFromCommandLine(int(c.args.size()), c.args.data(), c.folder), c.path)
        << (c.args.size() > 1 ? c.args[1] : "(none)");
  }
}
