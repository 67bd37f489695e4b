// zenity's answer to the print settings form is read back against the
// printer's capabilities: any answer is refused or names only what the
// printer offers, and copies stay within what it can print.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/print/PrintForm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CupsCapabilities caps;
  caps.media = {{"iso_a4_210x297mm", "A4", 21000, 29700}, {"na_letter_8.5x11in", "US Letter", 21590, 27940},
                {"odd", "Odd|name\nwith breaks", 10000, 10000}};
  caps.resolutions = {{300, 300}, {600, 600}};
  caps.copiesMax = 99;
  const std::string answer(reinterpret_cast<const char*>(data), size);
  PrintFormChoice choice;
  if (!ParsePrintForm(answer, caps, &choice)) return 0;
  if (choice.media && (choice.media < caps.media.data() || choice.media >= caps.media.data() + caps.media.size()))
    std::abort();
  if (choice.resolution && (choice.resolution < caps.resolutions.data() ||
                            choice.resolution >= caps.resolutions.data() + caps.resolutions.size()))
    std::abort();
  if (choice.copies < 0 || choice.copies > caps.copiesMax) std::abort();
  if (choice.orientation != 0 && choice.orientation != DMORIENT_PORTRAIT && choice.orientation != DMORIENT_LANDSCAPE)
    std::abort();
  return 0;
}
