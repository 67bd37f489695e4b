/*
 * Checks, measures and builds the program's printer settings and names blocks. IsValidDevMode
 * guards stored blocks, and PageGeometryOf relies on fields that passed it to compute
 * device-context sizes. In those sizes, orientation decides which paper edge becomes which page
 * edge and which resolution measures each axis. DriverVersionFor gives the digest stored in each
 * block. CreateDevNames and DevNamesText build and read the names block through its 16-bit
 * offsets.
 */
#include "platform/print/DevMode.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// True when a zero lies within `capacity` bytes, so the text can be read as a C string without
// running past its field.
bool IsTerminated(const char* text, std::size_t capacity) {
  return std::memchr(text, '\0', capacity) != nullptr;
}

// Rounds halves away from zero: 2480.3 gives 2480 and 4960.6 gives 4961.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

bool IsValidDevMode(const void* block, std::size_t size) {
  // Only the exact block size is accepted; one byte more or less fails.
  if (block == nullptr || size != kDevModeBlockSize) return false;
  // Fields are copied out of the caller's bytes, so a block at any alignment can be checked.
  DEVMODEA dm;
  DEVMODE_CUPSEXTRA extra;
  std::memcpy(&dm, block, sizeof dm);
  std::memcpy(&extra, static_cast<const BYTE*>(block) + sizeof dm, sizeof extra);
  if (dm.dmSpecVersion != DM_SPECVERSION || dm.dmSize != sizeof(DEVMODEA) ||
      dm.dmDriverExtra != sizeof(DEVMODE_CUPSEXTRA))
    return false;
  if (!IsTerminated(dm.dmDeviceName, sizeof dm.dmDeviceName) || dm.dmDeviceName[0] == '\0' ||
      !IsTerminated(dm.dmFormName, sizeof dm.dmFormName) ||
      !IsTerminated(extra.media, sizeof extra.media) || extra.media[0] == '\0')
    return false;
  if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE) return false;
  if (dm.dmCopies < 1 || dm.dmCopies > kMaxPrinterCopies) return false;
  if (dm.dmPrintQuality < kMinPrinterDpi || dm.dmPrintQuality > kMaxPrinterDpi ||
      dm.dmYResolution < kMinPrinterDpi || dm.dmYResolution > kMaxPrinterDpi)
    return false;
  // 1,000,000 hundredths of a millimetre, the 10 m limit.
  const std::int32_t maxHundredths = kMaxPaperTenthsMm * 10;
  if (extra.paperWidth < kMinPaperHundredthsMm || extra.paperWidth > maxHundredths ||
      extra.paperLength < kMinPaperHundredthsMm || extra.paperLength > maxHundredths)
    return false;
  if (extra.marginLeft < 0 || extra.marginRight < 0 || extra.marginTop < 0 ||
      extra.marginBottom < 0)
    return false;
  // 64-bit sums: each margin alone is below 2^31 but two may not be.
  if (static_cast<std::int64_t>(extra.marginLeft) + extra.marginRight >
          extra.paperWidth - kMinPaperHundredthsMm ||
      static_cast<std::int64_t>(extra.marginTop) + extra.marginBottom >
          extra.paperLength - kMinPaperHundredthsMm)
    return false;
  return true;
}

WORD DriverVersionFor(const char* makeAndModel) {
  // FNV-1a, folded to 16 bits.
  std::uint32_t h = 2166136261u;
  // A null name hashes the same as the empty string.
  for (const char* p = makeAndModel ? makeAndModel : ""; *p; ++p) {
    h ^= static_cast<unsigned char>(*p);
    h *= 16777619u;
  }
  // Folds the high 16 bits onto the low ones, so every bit of the hash affects the result.
  return static_cast<WORD>((h >> 16) ^ (h & 0xFFFF));
}

PageGeometry PageGeometryOf(const DEVMODEA* dm) {
  const DEVMODE_CUPSEXTRA* e = DevModeExtra(dm);
  PageGeometry g;
  g.dpiX = dm->dmPrintQuality;
  g.dpiY = dm->dmYResolution;
  const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
  // Paper edges and margins in inches, turned to the page as printed. A
  // landscape page lies on the paper turned a quarter counter-clockwise: its
  // top edge is the paper's left edge and its left edge the paper's bottom.
  const double mmPerInch = 25.4;
  auto in = [&](std::int32_t hundredthsMm) { return hundredthsMm / 100.0 / mmPerInch; };
  double w = in(e->paperWidth), h = in(e->paperLength);
  double left = in(e->marginLeft), top = in(e->marginTop), right = in(e->marginRight),
         bottom = in(e->marginBottom);
  if (landscape) {
    // Each resolution stays with its paper axis. A4 landscape at 600 x 300 dpi is therefore 3508
    // units wide, measured at 300, and 4961 units high, measured at 600.
    double l = bottom, t = left, r = top, b = right;
    std::swap(w, h);
    left = l, top = t, right = r, bottom = b;
    g.unitsPerInchX = g.dpiY;
    g.unitsPerInchY = g.dpiX;
  } else {
    g.unitsPerInchX = g.dpiX;
    g.unitsPerInchY = g.dpiY;
  }
  g.physicalWidth = Round(w * g.unitsPerInchX);
  g.physicalHeight = Round(h * g.unitsPerInchY);
  g.offsetX = Round(left * g.unitsPerInchX);
  g.offsetY = Round(top * g.unitsPerInchY);
  // The printable size is what remains after both margins, each rounded on its own. For A4 with
  // 6.35 mm sides at 300 dpi, that is 2480 - 75 - 75 = 2330.
  g.printableWidth = g.physicalWidth - g.offsetX - Round(right * g.unitsPerInchX);
  g.printableHeight = g.physicalHeight - g.offsetY - Round(bottom * g.unitsPerInchY);
  // At 72 points per inch, 210 mm gives 595.28 points.
  g.widthPoints = w * 72.0;
  g.heightPoints = h * 72.0;
  return g;
}

HGLOBAL CreateDevNames(const char* driver, const char* device, const char* port, int* size) {
  const std::size_t ld = std::strlen(driver), lv = std::strlen(device), lp = std::strlen(port);
  // The header, the three names and their three zeros. Above 0xFFFF, an offset could not fit a
  // WORD.
  const std::size_t total = sizeof(DEVNAMES) + ld + lv + lp + 3;
  if (total > 0xFFFF) return nullptr;
  HGLOBAL h = GlobalAlloc(GHND, total);
  if (h == nullptr) return nullptr;
  char* text = static_cast<char*>(GlobalLock(h));
  auto* names = reinterpret_cast<DEVNAMES*>(text);
  names->wDriverOffset = sizeof(DEVNAMES);
  // Each name starts after the previous one and its zero. Driver "d", device "pr" and an empty
  // port give offsets 8, 10 and 13 and a total of 14 bytes.
  names->wDeviceOffset = static_cast<WORD>(names->wDriverOffset + ld + 1);
  names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + lv + 1);
  names->wDefault = 0;
  std::memcpy(text + names->wDriverOffset, driver, ld + 1);
  std::memcpy(text + names->wDeviceOffset, device, lv + 1);
  std::memcpy(text + names->wOutputOffset, port, lp + 1);
  GlobalUnlock(h);
  if (size) *size = static_cast<int>(total);
  return h;
}

const char* DevNamesText(const void* block, std::size_t size, WORD offset) {
  const char* text = static_cast<const char*>(block);
  // Rejects offsets that point into the header or past the end of the block.
  if (text == nullptr || offset < sizeof(DEVNAMES) || offset >= size) return nullptr;
  // The name must end with a zero before the block does.
  if (std::memchr(text + offset, '\0', size - offset) == nullptr) return nullptr;
  return text + offset;
}
