// Printer settings records come back from "Printers.dat": any bytes must be
// either refused or give a page whose sizes are sane.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/print/DevMode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so reads past it are caught.
  std::vector<std::uint8_t> block(data, data + size);
  if (IsValidDevMode(block.data(), block.size())) {
    const auto* dm = reinterpret_cast<const DEVMODEA*>(block.data());
    PageGeometry g = PageGeometryOf(dm);
    if (g.physicalWidth <= 0 || g.physicalHeight <= 0 || g.offsetX < 0 || g.offsetY < 0 ||
        g.printableWidth < 0 || g.printableHeight < 0)
      std::abort();
  }
  if (size >= sizeof(DEVNAMES)) {
    const auto* names = reinterpret_cast<const DEVNAMES*>(block.data());
    for (WORD offset : {names->wDriverOffset, names->wDeviceOffset, names->wOutputOffset})
      if (const char* text = DevNamesText(block.data(), block.size(), offset)) {
        volatile char first = text[0];
        (void)first;
      }
  }
  return 0;
}
