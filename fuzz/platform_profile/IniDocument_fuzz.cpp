// Parses arbitrary text as an ini file, then checks that writing it back
// and reading it again gives the same values, and that a key set through
// the writer reads back as set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/profile/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  IniDocument doc;
  doc.Parse(text);
  std::string written = doc.Serialize();
  IniDocument again;
  again.Parse(written);
  if (again.Serialize() != written) std::abort();

  // Use the first line's pieces as names so the fuzzer reaches real keys.
  std::string section = "S", key = "k";
  std::size_t eq = text.find('=');
  if (eq != std::string::npos && eq < 32) key = text.substr(0, eq);
  if (doc.Set(section, key, "value")) {
    std::string v;
    if (!doc.Get(section, key, &v) || v != "value") std::abort();
    IniDocument reread;
    reread.Parse(doc.Serialize());
    if (!reread.Get(section, key, &v) || v != "value") std::abort();
    doc.DeleteKey(section, key);
    if (doc.Get(section, key, &v)) std::abort();
  }
  return 0;
}
