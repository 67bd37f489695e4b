// Runs the real program headless, as a user would start it, with a data
// folder of the test's own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ProgramPath() {
  const char* build = std::getenv("ORVALEN_BINARY_DIR");
  return std::string(build ? build : ".") + "/bin/orvalen";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program started with XDG_CONFIG_HOME set and its output captured.
class Program {
 public:
  // `folder`: the folder it starts in, when not the test's own.
  Program(const std::string& program, const std::string& configHome, const std::vector<std::string>& args = {},
          const std::string& folder = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(*e);
    env.push_back("XDG_CONFIG_HOME=" + configHome);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, m_output.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool Started() const { return m_pid > 0; }
  // The close request of the desktop: SDL turns it into WM_CLOSE.
  void Close() { kill(m_pid, SIGTERM); }
  // The exit status, or -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    const pid_t pid = m_pid;
    m_pid = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string Errors() const { return TempDir::Read(m_output.File("err")); }

 private:
  TempDir m_output;
  pid_t m_pid = -1;
};

// Waits until `file` holds `text` (the program is still starting).
void WaitForText(const std::string& file, const std::string& text) {
  while (TempDir::Read(file).find(text) == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(Startup, StartsWithAFreshDataFolderAndEndsCleanlyOnClose) {
  TempDir config;
  fs::create_directories(config.File("Orvalen"));
  TempDir::Write(config.File("Orvalen/Orvalen.ini"), "[Debug]\nErrorLevel=6\n");
  const std::string log = config.File("Orvalen/Logs/Log00.txt");

  Program program(ProgramPath(), config.Path());
  ASSERT_TRUE(program.Started());
  WaitForText(log, "ConvertDXApp::OnCreate::End::hr = 00000000");
  program.Close();
  EXPECT_EQ(program.Wait(), 0) << program.Errors();

  const std::vector<std::string> lines = Lines(TempDir::Read(log));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0].rfind("Log Started ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].size(), std::string("Log Started Mon Dec 14 21:28:18 2026").size()) << lines[0];
  EXPECT_EQ(lines[1], "ProgrammName = Orvalen");
  EXPECT_EQ(lines[2], "ProgrammVersion = 3.6.1.1");
  EXPECT_EQ(lines[3], "ProgrammWordType = x64");
  EXPECT_EQ(lines[4], "ConvertDXApp::OnCreate()");
  EXPECT_EQ(lines[lines.size() - 2], "Programm exit with error code 0x00000000");
  EXPECT_EQ(lines.back().rfind("Log Ended ", 0), 0u) << lines.back();

  // The data folder holds the settings file, the printer settings kept
  // beside it and the logs, nothing else.
  std::set<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(config.File("Orvalen")))
    entries.insert(fs::relative(e.path(), config.Path()).string());
  EXPECT_EQ(entries, (std::set<std::string>{"Orvalen/Orvalen.ini", "Orvalen/Printers.dat", "Orvalen/Logs",
                                            "Orvalen/Logs/Log00.txt"}));
  // The model's parameters were written at the end.
  EXPECT_NE(TempDir::Read(config.File("Orvalen/Orvalen.ini")).find("LenseSize=70.000000"), std::string::npos);
  // The window geometry was written when the window opened.
  EXPECT_NE(TempDir::Read(config.File("Orvalen/Orvalen.ini")).find("[Window]"), std::string::npos);
}

TEST(Startup, WithoutErrorLevelTheLogStaysInMemory) {
  TempDir config;
  Program program(ProgramPath(), config.Path());
  ASSERT_TRUE(program.Started());
  // The window settings are written once the window is up.
  WaitForText(config.File("Orvalen/Orvalen.ini"), "[Window]");
  program.Close();
  EXPECT_EQ(program.Wait(), 0) << program.Errors();
  EXPECT_TRUE(fs::is_directory(config.File("Orvalen/Logs")));
  EXPECT_FALSE(fs::exists(config.File("Orvalen/Logs/Log00.txt")));
}

TEST(Startup, AProjectThatCannotBeOpenedIsReportedNotFatal) {
  TempDir config;
  fs::create_directories(config.File("Orvalen"));
  TempDir::Write(config.File("Orvalen/Orvalen.ini"), "[Debug]\nErrorLevel=6\n");
  Program program(ProgramPath(), config.Path(), {config.File("no such"), "project.ovp"});
  ASSERT_TRUE(program.Started());
  WaitForText(config.File("Orvalen/Logs/Log00.txt"), "ConvertDXApp::OnCreate::End");
  program.Close();
  EXPECT_EQ(program.Wait(), 0);
  // The whole command line was the path, spaces and all, and its load
  // failed (the message went to the GUI's message box).
  const std::string log = TempDir::Read(config.File("Orvalen/Logs/Log00.txt"));
  const std::size_t load = log.find("FileName = " + config.File("no such") + " project.ovp\n");
  ASSERT_NE(load, std::string::npos) << log;
  const std::size_t shown = log.find("GUI::ShowMessage: ", load);
  const std::size_t result = log.find("\tRet = 0\n", load);
  EXPECT_NE(shown, std::string::npos) << log;
  EXPECT_NE(result, std::string::npos) << log;
  EXPECT_LT(shown, result) << log;
}

TEST(Startup, ARelativeProjectPathIsFoundFromTheFolderTheProgramStartedIn) {
  TempDir config;
  fs::create_directories(config.File("Orvalen"));
  TempDir::Write(config.File("Orvalen/Orvalen.ini"), "[Debug]\nErrorLevel=6\n");
  const char* fixtures = std::getenv("ORVALEN_FIXTURES");
  ASSERT_NE(fixtures, nullptr);
  fs::create_directories(config.File("work/my projects"));
  fs::copy_file(std::string(fixtures) + "/fuzz/OvpProject/saved-two-layers.ovp", config.File("work/my projects/p.ovp"));
  Program program(ProgramPath(), config.Path(), {"my", "projects/p.ovp"}, config.File("work"));
  ASSERT_TRUE(program.Started());
  WaitForText(config.File("Orvalen/Logs/Log00.txt"), "ConvertDXApp::OnCreate::End");
  program.Close();
  EXPECT_EQ(program.Wait(), 0);
  const std::string log = TempDir::Read(config.File("Orvalen/Logs/Log00.txt"));
  const std::size_t load = log.find("FileName = " + config.File("work/my projects/p.ovp") + "\n");
  ASSERT_NE(load, std::string::npos) << log;
  EXPECT_NE(log.find("FileOpened", load), std::string::npos) << log;
  EXPECT_EQ(log.find("GUI::ShowMessage: ", load), std::string::npos) << log;
}

// A program folder of its own, with the program linked in and the given
// language file beside it.
class OwnProgramFolder {
 public:
  explicit OwnProgramFolder(const std::string& languageFile) {
    const std::string program = dir.File("orvalen");
    if (link(ProgramPath().c_str(), program.c_str()) != 0) fs::copy_file(ProgramPath(), program);
    TempDir::Write(dir.File("Languages.lng"), languageFile);
  }
  std::string Program() const { return dir.File("orvalen"); }
  TempDir dir;
};

TEST(Startup, ABrokenLanguageFileIsRefusedWithTheBuiltInMessage) {
  const std::string good = TempDir::Read(fs::path(ProgramPath()).parent_path() / "Languages.lng");
  ASSERT_GT(good.size(), 1000u);
  // A format text whose placeholders do not fit: "%s" where a number goes.
  std::string badFormat = good;
  const std::u16string from = u"(code %08x)";
  std::string pattern, replacement;
  for (char16_t c : from) pattern += {static_cast<char>(c), '\0'};
  for (char16_t c : std::u16string(u"(code %08s)")) replacement += {static_cast<char>(c), '\0'};
  const std::size_t at = badFormat.find(pattern);
  ASSERT_NE(at, std::string::npos);
  badFormat.replace(at, pattern.size(), replacement);

  struct {
    const char* name;
    std::string file;
  } rows[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 20)},
      {"not a language file", "PNG\r\n"},
      {"wrong placeholder", badFormat},
  };
  for (const auto& row : rows) {
    OwnProgramFolder folder(row.file);
    TempDir config;
    Program program(folder.Program(), config.Path());
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), 255) << row.name;  // -1
    EXPECT_NE(program.Errors().find("Error initializing localization system."), std::string::npos)
        << row.name << ": " << program.Errors();
  }
}

}  // namespace
