// Feeds arbitrary blocks to the descriptor reader and to every layer-setting
// block reader (effects, adjustments, fills, type tool). The first byte picks
// the reader, the rest is the block. Every reader must stay inside the block
// and free what it attached through the layer's list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "psd/PsdDescriptor.h"
#include "psd/PsdDocument.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdStream.h"

namespace {

const char kKeys[][5] = {"lrFX", "lfx2", "levl", "curv", "brit", "blnc", "hue2", "selc", "thrs",
                         "nvrt", "post", "mixr", "grdm", "phfl", "SoCo", "GdFl", "PtFl", "tySh"};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

const std::string& ScratchPath() {
  static std::string path = [] {
    char name[] = "/tmp/psdfuzzXXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& path = ScratchPath();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);

  PsdDocument doc{};
  PsdDocumentLayer layer{};
  if (PsdStreamOpen(&doc, path.c_str()) != 0) return 0;
  int64_t length = int64_t(size - 1);
  int choice = data[0] % (kKeyCount + 4);
  int64_t end = PsdBlockEnd(&doc, length);
  if (choice < kKeyCount) {
    PsdLayerInfoReader read = PsdFindLayerInfoReader(kKeys[choice]);
    if (read) read(&doc, &layer, length);
  } else if (choice == kKeyCount) {
    PsdSkipDescriptor(&doc, end);
  } else if (choice == kKeyCount + 1) {
    PsdGradient gradient{};
    PsdReadGradientDescriptor(&doc, end, PsdFourCc("Objc"), &gradient);
    PsdFreeGradient(&gradient);
  } else if (choice == kKeyCount + 2) {
    uint8_t table[256];
    PsdIdentityTable(table);
    PsdReadContour(&doc, end, PsdFourCc("Objc"), table, nullptr);
  } else {
    uint32_t color = 0;
    PsdReadColorDescriptor(&doc, end, PsdFourCc("Objc"), &color);
  }
  if (PsdStreamPosition(&doc) > end) abort();
  for (int i = 0; i < layer.infoCount; ++i) PsdFreeLayerInfoRecord(layer.infos[i].kind, layer.infos[i].record);
  PsdStreamClose(&doc);
  return 0;
}
