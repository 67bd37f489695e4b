// Registry values are read back from ini files anyone could edit: any file
// must give values within the sizes the queries promise, or no value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/win32/ResultCodes.h"

namespace {

// On first call, creates one temporary directory per process and routes HKEY_CURRENT_USER to an
// ini file inside it; every later input rewrites that same file.
const std::string& IniPath() {
  static const std::string path = [] {
    char dir[] = "/tmp/orvalen-fuzz-registry-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    const std::string p = std::string(dir) + "/Registry.ini";
    RegSetRootFile(HKEY_CURRENT_USER, p.c_str());
    return p;
  }();
  return path;
}

void Query(HKEY key, const std::string& name) {
  DWORD type = 0, size = 0;
  // The first call passes no buffer, only to learn the size the value needs.
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
  if (size > (1u << 24)) __builtin_trap();
  // One guard byte of 0xAB past the requested size shows whether the second read writes beyond the
  // size it was given.
  std::vector<BYTE> data(size + 1, 0xAB);
  DWORD got = size;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS) __builtin_trap();
  if (got > size || data[size] != 0xAB) __builtin_trap();  // nothing past the size asked for
  // A string value must come back with its terminating NUL counted in the returned size.
  if (type == REG_SZ && (got == 0 || data[got - 1] != 0)) __builtin_trap();
  if (size > 0) {
    // A buffer one byte short of the reported size must not succeed for a string value.
    DWORD shorter = size - 1;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &shorter) == ERROR_SUCCESS &&
        type == REG_SZ)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string& path = IniPath();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // The first section names the key; the lines' names are the values.
  std::string keyName = "Software\\Orvalen\\Orvalen";
  // The search for ']' starts at the '[' when there is one, so a ']' before it is not taken.
  const std::size_t open = text.find('['), close = text.find(']', open == std::string::npos ? 0 : open);
  if (open != std::string::npos && close != std::string::npos && close > open)
    keyName = text.substr(open + 1, close - open - 1);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  std::size_t at = 0;
  // Only the first eight lines are queried, to keep each run short.
  for (int i = 0; i < 8 && at < text.size(); ++i) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
      std::string name = line.substr(0, eq);
      // Quoted names lose their quotes, so the line "a"=1 queries the name a.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      Query(key, name);
    }
    at = end + 1;
  }
  // "@" is queried as well, whatever the file holds.
  Query(key, "@");
  RegCloseKey(key);
  return 0;
}
