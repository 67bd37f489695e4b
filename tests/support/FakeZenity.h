// Puts the scripted zenity of tests/fixtures/zenity first on PATH for one
// test, gives it a canned answer and reads back the arguments it got.
// Header-only so the tests of every folder can use it.
#pragma once

#include "tests/support/TempDir.h"

#include <cstdlib>
#include <sys/stat.h>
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
    ::unsetenv("FAKE_ZENITY_SCRIPT");
  }
  ~FakeZenity() {
    ::unsetenv("FAKE_ZENITY_SCRIPT");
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
  // A sequence of answers, one a run (output, exit status); runs past its
  // end answer as a cancel.
  struct Reply {
    std::string output;
    int exitStatus;
  };
  void Script(const std::vector<Reply>& replies) {
    const std::string dir = m_dir.File("script");
    ::mkdir(dir.c_str(), 0700);
    for (std::size_t i = 0; i < replies.size(); ++i) {
      TempDir::Write(dir + "/" + std::to_string(i) + ".out", replies[i].output);
      TempDir::Write(dir + "/" + std::to_string(i) + ".exit", std::to_string(replies[i].exitStatus));
    }
    ::setenv("FAKE_ZENITY_SCRIPT", dir.c_str(), 1);
  }
  // How many runs the script has answered.
  int Runs() const {
    std::string count = TempDir::Read(m_dir.File("script") + "/count");
    return count.empty() ? 0 : std::stoi(count);
  }
  // The arguments of run `run` of the script.
  std::vector<std::string> ArgumentsOf(int run) const {
    return Split(TempDir::Read(m_dir.File("script") + "/" + std::to_string(run) + ".args"));
  }

  // The arguments of the last run (empty when it did not run).
  std::vector<std::string> Arguments() const { return Split(TempDir::Read(m_dir.File("args"))); }

 private:
  static std::vector<std::string> Split(const std::string& all) {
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

 public:
  // A folder for files the answers name.
  const TempDir& Dir() const { return m_dir; }

 private:
  TempDir m_dir;
  std::string m_oldPath;
};

// For its life, a zenity first on PATH whose help answers as zenity 4's
// does, without --confirm-overwrite (its chooser always asks itself before
// replacing), and which otherwise runs the scripted zenity. Made after the
// test's FakeZenity.
class Zenity4 {
 public:
  Zenity4() {
    const char* path = std::getenv("PATH");
    m_oldPath = path ? path : "";
    const char* fixtures = std::getenv("ORVALEN_FIXTURES");
    TempDir::Write(m_dir.File("zenity"),
                   "#!/bin/sh\n"
                   "if [ \"$1\" = --help-file-selection ]; then\n"
                   "  printf 'File selection options\\n  --save    Activate save mode\\n'; exit 0\n"
                   "fi\n"
                   "exec '" + std::string(fixtures ? fixtures : "tests/fixtures") + "/zenity/zenity' \"$@\"\n");
    ::chmod(m_dir.File("zenity").c_str(), 0700);
    ::setenv("PATH", (m_dir.Path() + ":" + m_oldPath).c_str(), 1);
  }
  ~Zenity4() { ::setenv("PATH", m_oldPath.c_str(), 1); }
  Zenity4(const Zenity4&) = delete;
  Zenity4& operator=(const Zenity4&) = delete;

 private:
  TempDir m_dir;
  std::string m_oldPath;
};
