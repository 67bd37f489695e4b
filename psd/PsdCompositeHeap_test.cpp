// Compositing reads nothing it did not write: the compositing fixtures give
// the same pixels whatever the heap held before. The check runs this test
// program twice as a child with the allocator filling new blocks with
// different bytes (glibc's MALLOC_PERTURB_, AddressSanitizer's
// malloc_fill_byte), and compares what the two children composited.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "psd/PsdComposite.h"
#include "psd/PsdFixtures.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"
#include "tests/support/RunProgram.h"

namespace {

constexpr const char* kDumpVariable = "ORVALEN_COMPOSITE_DUMP";

const char* const kFixtures[] = {
    "../psd-settings/fills.psd",       "../psd-settings/adjustments.psd", "../psd-settings/effects.psd",
    "../psd-effects/agpsd-effects.psd", "ag-rgb8-patterns.psd",           "ag-rgb8-rle-layers.psd",
};

// Composites each fixture, first a corner of it into a fresh buffer, then the
// whole document, and writes the status and pixels of each step.
void DumpComposites(const char* path) {
  FILE* out = fopen(path, "wb");
  if (!out) std::_Exit(2);
  for (const char* name : kFixtures) {
    PsdDocument* doc = nullptr;
    int status = PsdLoad(&doc, PsdFixture(name).c_str(), nullptr, nullptr);
    fprintf(out, "%s %d\n", name, status);
    if (status != PsdStatus::Ok) continue;
    for (int whole = 0; whole < 2; ++whole) {
      status = whole ? PsdBlendRect(doc, 0, 0, doc->width, doc->height)
                     : PsdBlendRect(doc, 1, 1, doc->width / 2, doc->height / 2);
      fprintf(out, "%d\n", status);
      if (status == PsdStatus::Ok)
        fwrite(doc->compositeBuffer, 4, size_t(doc->width) * size_t(doc->height), out);
    }
    PsdFree(doc);
  }
  fclose(out);
}

// In a child started by the test below, this runs before any test and ends
// the program.
const bool kChild = [] {
  if (const char* path = std::getenv(kDumpVariable)) {
    DumpComposites(path);
    std::_Exit(0);
  }
  return false;
}();

std::string CompositeWithHeapFill(const TempDir& dir, int fill) {
  const std::string dump = dir.File("composite-" + std::to_string(fill));
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                  "malloc_fill_byte=" + std::to_string(fill) + ":max_malloc_fill_size=1073741824";
  const ProgramResult r = RunProgram({"env", std::string(kDumpVariable) + "=" + dump,
                                      "MALLOC_PERTURB_=" + std::to_string(fill), "ASAN_OPTIONS=" + asanOptions,
                                      std::filesystem::read_symlink("/proc/self/exe").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return TempDir::Read(dump);
}

TEST(PsdCompositeHeap, FixturesCompositeAlikeWhateverTheHeapHeld) {
  (void)kChild;
  TempDir dir;
  const std::string first = CompositeWithHeapFill(dir, 0x55);
  const std::string second = CompositeWithHeapFill(dir, 0xAA);
  ASSERT_FALSE(first.empty());
  // Every fixture loaded and composited.
  for (const char* name : kFixtures) EXPECT_NE(first.find(std::string(name) + " 0\n"), std::string::npos) << name;
  EXPECT_TRUE(first == second) << "a composite depends on what the heap held before";
}

}  // namespace
