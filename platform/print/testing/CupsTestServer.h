// For tests only: the private CUPS server of scripts/start-cups.sh, a queue
// of the test's own that prints into a PDF file, and reading that file back
// with poppler's tools. Header-only so that tests of every folder can use it
// without a library of its own.
#pragma once

#include <cups/cups.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvalen_test {

// Runs `argv` (no shell) and returns its exit code; its standard output
// goes to `*out` when given.
inline int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Close-on-exec, so that a program another thread starts meanwhile (a
  // dialog) cannot hold the pipe open and keep this read waiting for it.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server with the queue "Orvalen_PDF" (its default printer) and, for
// this test process, a queue of its own. Start() points libcups of the
// whole process at the server.
class CupsTestServer {
 public:
  // False with `why` when the server cannot be started at all.
  bool Start(std::string* why) {
    static std::atomic<int> counter{0};
    queue_ = "orvalen_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const char* src = std::getenv("ORVALEN_SOURCE_DIR");
    std::string script = std::string(src ? src : ".") + "/scripts/start-cups.sh";
    std::string dir = CupsDir();
    output_ = dir + "/out/" + queue_ + ".pdf";
    std::string out;
    int rc = RunProgram({"bash", script, queue_, output_}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (rc != 0 || out.empty()) {
      *why = "scripts/start-cups.sh could not start a CUPS server (exit " + std::to_string(rc) +
             ")";
      return false;
    }
    socket_ = out;
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(socket_.c_str());
    return true;
  }

  // Removes the test's queue and its output.
  void Stop() {
    if (socket_.empty()) return;
    RunProgram({"lpadmin", "-h", socket_, "-x", queue_});
    std::remove(output_.c_str());
  }

  const std::string& Queue() const { return queue_; }
  const std::string& Output() const { return output_; }
  const std::string& Socket() const { return socket_; }

  static std::string CupsDir() {
    // The same choice as scripts/start-cups.sh makes.
    const char* d = std::getenv("ORVALEN_CUPS_DIR");
    if (d && *d) return d;
    const char* build = std::getenv("ORVALEN_BINARY_DIR");
    if (build && *build) return std::string(build) + "/cups";
    return "/tmp/orvalen-cups-" + std::to_string(getuid());
  }

  // Waits until `queue` has no pending job and returns the number of jobs
  // it completed in all.
  static int WaitUntilIdle(const std::string& queue) {
    for (;;) {
      cups_job_t* jobs = nullptr;
      int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
      if (n > 0) cupsFreeJobs(n, jobs);
      if (n <= 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_COMPLETED);
    int completed = 0;
    for (int i = 0; i < n; ++i) completed += jobs[i].state == IPP_JSTATE_COMPLETED;
    if (n > 0) cupsFreeJobs(n, jobs);
    return completed;
  }

 private:
  std::string queue_;
  std::string output_;
  std::string socket_;
};

// `pdfinfo` of a file: "Pages" and "Page size" values.
struct PdfInfo {
  int pages = 0;
  double width = 0;  // points
  double height = 0;
  std::string title;
};

inline bool ReadPdfInfo(const std::string& path, PdfInfo* info) {
  std::string out;
  if (RunProgram({"pdfinfo", path}, &out) != 0) return false;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Pages:", 0) == 0) info->pages = std::atoi(line.c_str() + 6);
    if (line.rfind("Title:", 0) == 0) {
      std::size_t at = line.find_first_not_of(' ', 6);
      info->title = at == std::string::npos ? "" : line.substr(at);
    }
    if (line.rfind("Page size:", 0) == 0)
      std::sscanf(line.c_str() + 10, "%lf x %lf", &info->width, &info->height);
  }
  return true;
}

// The first page rendered by pdftoppm at `dpi` as 8-bit RGB rows.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

inline bool RenderFirstPage(const std::string& pdf, int dpi, Raster* r) {
  std::string prefix = pdf + ".render";
  if (RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-f", "1", "-l", "1", "-singlefile",
                  pdf, prefix}) != 0)
    return false;
  std::ifstream in(prefix + ".ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> r->width >> r->height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || r->width <= 0 || r->height <= 0) return false;
  r->rgb.resize(static_cast<std::size_t>(r->width) * r->height * 3);
  in.read(reinterpret_cast<char*>(r->rgb.data()), static_cast<std::streamsize>(r->rgb.size()));
  bool ok = static_cast<bool>(in);
  std::remove((prefix + ".ppm").c_str());
  return ok;
}

}  // namespace orvalen_test
