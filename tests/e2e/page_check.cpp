// Compares the border of a generated lens print with the engine's CPU
// reference: outside the printable area every lens is half black, half
// white, counted from the printable area's edge, whatever the layers are.
//
// usage: orvalen-e2e-page-check RGB_FILE WIDTH HEIGHT MARGIN PRINTABLE_WIDTH PRINTABLE_HEIGHT LENSES_PER_INCH
// RGB_FILE holds WIDTH x HEIGHT pixels of 8-bit R, G, B (ImageMagick's
// "rgb:" output). Prints how many pixels were compared and each of the
// first mismatches; exit status 0 when every compared pixel agrees and
// some were compared, 1 otherwise, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/EngineReferenceTestSupport.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s RGB_FILE WIDTH HEIGHT MARGIN PRINTABLE_WIDTH PRINTABLE_HEIGHT LPI\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine_reference::Page page;
  page.outputType = 0;
  page.width = std::atoi(argv[2]);
  page.height = std::atoi(argv[3]);
  page.margin = std::atoi(argv[4]);
  page.printableWidth = std::atoi(argv[5]);
  page.printableHeight = std::atoi(argv[6]);
  page.lensesPerInch = std::atof(argv[7]);
  if (page.width <= 0 || page.height <= 0 || rgb.size() != std::size_t(page.width) * page.height * 3) {
    std::fprintf(stderr, "%s: %zu bytes are not %d x %d RGB pixels\n", argv[1], rgb.size(), page.width,
                 page.height);
    return 2;
  }
  long compared = 0, wrong = 0;
  for (int y = 0; y < page.height; ++y) {
    const bool rowInside = y >= page.margin && y < page.margin + page.printableHeight;
    for (int x = 0; x < page.width; ++x) {
      if (rowInside && x >= page.margin && x < page.margin + page.printableWidth) continue;
      bool uncertain = false;
      const engine_reference::Colour want = page.Expected(x, y, 1.0, 1.0, &uncertain);
      if (uncertain) continue;
      ++compared;
      const unsigned char* got = &rgb[(std::size_t(y) * page.width + x) * 3];
      if (got[0] != want.r || got[1] != want.g || got[2] != want.b) {
        if (++wrong <= 10)
          std::printf("pixel %d,%d is %d,%d,%d, the reference %g,%g,%g\n", x, y, got[0], got[1], got[2], want.r,
                      want.g, want.b);
      }
    }
  }
  std::printf("%ld border pixels compared, %ld differ\n", compared, wrong);
  return compared > 0 && wrong == 0 ? 0 : 1;
}
