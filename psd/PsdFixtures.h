#pragma once
// Test helpers: where the PSD fixtures lie and the pixel formulas their
// generating scripts (tests/fixtures/psd/make-fixtures.sh, make-agpsd.js)
// gave the writers. Only the tests include this header.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string PsdFixture(const std::string& name) {
  const char* dir = getenv("ORVALEN_FIXTURES");
  if (dir && *dir) return std::string(dir) + "/psd/" + name;
  // Without the test environment: the repository holding this header.
  std::string here = __FILE__;
  std::string root = here.substr(0, here.rfind("/psd/"));
  return root + "/tests/fixtures/psd/" + name;
}

inline std::vector<uint8_t> PsdReadFixture(const std::string& name) {
  std::ifstream in(PsdFixture(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ImageMagick files: 7 x 5, channel c of pixel (x, y).
inline uint8_t PsdImSample(int c, int x, int y) { return static_cast<uint8_t>((x * 37 + y * 11 + c * 80) & 255); }

// ag-psd files: layer l, channel c at layer-local (x, y); alpha of layer l.
inline uint8_t PsdAgSample(int l, int c, int x, int y) {
  return static_cast<uint8_t>((x * 31 + y * 17 + c * 70 + l * 45) & 255);
}
inline uint8_t PsdAgAlpha(int l, int x, int y) {
  return l == 0 ? 255 : static_cast<uint8_t>((x * 40 + y * 25 + 30) & 255);
}
