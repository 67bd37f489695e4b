// Loading every layer of a layered 8-bit RGB PSD of 4000 x 3000 pixels with
// ten PackBits layers, beside ImageMagick reading the same file. The file is
// written once by ImageMagick into the temporary folder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "psd/PsdLoad.h"

extern char** environ;

namespace {

std::string TempPath(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/" + name;
}

// Runs a program with an argument vector (no shell); answers its exit code.
int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Debian's ImageMagick policy caps memory and disk far below what eleven
// 12-megapixel images need; a policy of our own lifts the caps for these runs.
void AllowImageMagickMemory() {
  static const bool done = [] {
    std::string dir = TempPath("orvalen-bench-magick");
    mkdir(dir.c_str(), 0700);
    if (FILE* f = fopen((dir + "/policy.xml").c_str(), "w")) {
      fputs("<policymap>\n"
            "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
            "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
            "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
            "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
            "</policymap>\n",
            f);
      fclose(f);
    }
    setenv("MAGICK_CONFIGURE_PATH", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

const std::string& LayeredFile() {
  static const std::string path = [] {
    AllowImageMagickMemory();
    std::string p = TempPath("orvalen-bench-layers.psd");
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && st.st_size > 0) return p;
    // Gradients in different directions and colours: runs for PackBits to
    // find, but not a flat image.
    std::vector<std::string> args = {"convert", "-size", "4000x3000", "gradient:white-navy"};
    const char* colours[] = {"red-blue", "green-yellow", "navy-orange", "white-purple", "cyan-brown",
                             "gold-teal", "pink-olive", "gray-red", "blue-lime", "maroon-skyblue"};
    for (int i = 0; i < 10; ++i) {
      args.insert(args.end(), {"(", "-size", "4000x3000", std::string("gradient:") + colours[i], "-rotate",
                               std::to_string(i * 36), "-gravity", "center", 
                               "-extent", "4000x3000", "-type", "TrueColor", "-label", "Layer " + std::to_string(i),
                               ")"});
    }
    args.insert(args.end(), {"-depth", "8", "-compress", "RLE", p});
    if (Run(args) != 0) return std::string();
    return p;
  }();
  return path;
}

void BM_PsdLoadLayers(benchmark::State& state) {
  const std::string& path = LayeredFile();
  if (path.empty()) {
    state.SkipWithError("could not write the PSD with ImageMagick");
    return;
  }
  int layers = 0;
  for (auto _ : state) {
    PsdDocument* doc = nullptr;
    if (PsdLoadLayers(&doc, path.c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("load failed");
      return;
    }
    layers = doc->layerCount;
    PsdFree(doc);
  }
  state.counters["layers"] = layers;
}
BENCHMARK(BM_PsdLoadLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PsdLoadEverything(benchmark::State& state) {
  const std::string& path = LayeredFile();
  if (path.empty()) {
    state.SkipWithError("could not write the PSD with ImageMagick");
    return;
  }
  for (auto _ : state) {
    PsdDocument* doc = nullptr;
    if (PsdLoad(&doc, path.c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("load failed");
      return;
    }
    PsdFree(doc);
  }
}
BENCHMARK(BM_PsdLoadEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick reads the merged image and every layer into memory; null:
// discards them without encoding.
void BM_ImageMagickReadLayers(benchmark::State& state) {
  const std::string& path = LayeredFile();
  if (path.empty()) {
    state.SkipWithError("could not write the PSD with ImageMagick");
    return;
  }
  for (auto _ : state) {
    if (Run({"convert", path, "null:"}) != 0) {
      state.SkipWithError("convert failed");
      return;
    }
  }
}
BENCHMARK(BM_ImageMagickReadLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
