// zenity's answer to a multiple-file dialog is read back as a list of
// names: any output must split into pieces that, joined again, give the
// output, whatever lies on disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/comdlg/ZenityChoice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = SplitChoice(text);
  if (names.empty()) __builtin_trap();
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? std::string(1, kZenityChoiceSeparator) : "") + names[i];
  if (joined != text) __builtin_trap();
  return 0;
}
