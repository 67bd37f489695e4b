// Puts the scripted zenity of tests/fixtures/zenity first on PATH for one
// test, gives it a canned answer and reads back the arguments it got.
// Header-only so the tests of every folder can use it.
#pragma once

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <string>
#include <vector>

class FakeZenity {
 public:
  FakeZenity() {
    const char* fixtures = std::getenv("ORVALEN_FIXTURES");
    const char* path = std::getenv("PATH");
    m_oldPath = path ? path : "";
    ::setenv("PATH", (std::string(fixtures ? fixtures : "tests/fixtures") + "/zenity:" + m_oldPath).c_str(), 1);
    ::setenv("FAKE_ZENITY_ARGS", m_dir.File("args").c_str(), 1);
    ::unsetenv("FAKE_ZENITY_REPLY");
    ::unsetenv("FAKE_ZENITY_EXIT");
  }
  ~FakeZenity() {
    ::setenv("PATH", m_oldPath.c_str(), 1);
    ::unsetenv("FAKE_ZENITY_ARGS");
    ::unsetenv("FAKE_ZENITY_REPLY");
    ::unsetenv("FAKE_ZENITY_EXIT");
  }
  FakeZenity(const FakeZenity&) = delete;
  FakeZenity& operator=(const FakeZenity&) = delete;

  // What the next run prints on its standard output, and its exit status.
  void Answer(const std::string& output, int exitStatus = 0) {
    TempDir::Write(m_dir.File("reply"), output);
    ::setenv("FAKE_ZENITY_REPLY", m_dir.File("reply").c_str(), 1);
    ::setenv("FAKE_ZENITY_EXIT", std::to_string(exitStatus).c_str(), 1);
  }
  // The arguments of the last run (empty when it did not run).
  std::vector<std::string> Arguments() const {
    std::string all = TempDir::Read(m_dir.File("args"));
    std::vector<std::string> args;
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find('\0', at);
      if (end == std::string::npos) end = all.size();
      args.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }
  // A folder for files the answers name.
  const TempDir& Dir() const { return m_dir; }

 private:
  TempDir m_dir;
  std::string m_oldPath;
};
