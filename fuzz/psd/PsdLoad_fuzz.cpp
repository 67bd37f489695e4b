// Fuzzes every PSD load (all tags) over one input held in an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "psd/PsdLoad.h"

namespace {

// Returns 1 for odd layer indices and 0 for even ones.
int AcceptOdd(PsdDocument*, int index) { return index & 1; }

// Each request becomes a new vector in the list held in userData; moving a vector keeps its
// buffer, so returned pointers stay valid until provided is destroyed after PsdFree.
void* Provide(PsdDocument* doc, int, int, int, size_t required, size_t* bytes) {
  auto* storage = static_cast<std::vector<std::vector<uint8_t>>*>(doc->hooks.userData);
  storage->emplace_back(required);
  *bytes = required;
  return storage->back().data();
}

void SetupProviders(PsdDocument* doc, void* user) {
  doc->hooks.userData = user;
  doc->hooks.layerFilter = AcceptOdd;
  doc->hooks.layerBufferProvider = Provide;
  doc->hooks.mergedBufferProvider = Provide;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("psd-fuzz", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // Tags 0 to 4 each load the same input without hooks.
  for (int tag = 0; tag <= 4; ++tag) {
    PsdDocument* doc = nullptr;
    if (PsdLoadFile(&doc, path, tag, nullptr, nullptr) == 0) PsdFree(doc);
  }
  std::vector<std::vector<uint8_t>> provided;
  PsdDocument* doc = nullptr;
  // A final load installs the hooks through the setup callback, with provided as their user data.
  if (PsdLoad(&doc, path, SetupProviders, &provided) == 0) PsdFree(doc);
  return 0;
}
