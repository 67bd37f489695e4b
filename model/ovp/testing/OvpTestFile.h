// Minimal valid project files for tests of the plain-part readers (the
// project load's header checks, the thumbnailer) until projects can be
// saved: header, a table block with a placeholder enciphered container and,
// when given, the preview block, laid out as the project save lays them
// out. Header-only so any test program can use it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/ovp/OvpHeader.h"
#include "model/ovp/OvpLayout.h"
#include "model/ovp/OvpPreview.h"

// Colours for the quadrants of such previews (0xAARRGGBB).
constexpr std::uint32_t kQuadrantRed = 0xFFFF0000, kQuadrantGreen = 0xFF00FF00, kQuadrantBlue = 0xFF0000FF;

// A preview of w × h whose four quadrants have the colours tl, tr, bl, br
// (each 0xAARRGGBB), so that scaled copies can be checked by sampling.
inline OvpPreview MakeQuadrantPreview(std::uint32_t w, std::uint32_t h, std::uint32_t tl,
                                      std::uint32_t tr, std::uint32_t bl, std::uint32_t br) {
  OvpPreview p;
  p.width = w;
  p.height = h;
  p.pixels.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const std::uint32_t c = bottom ? (right ? br : bl) : (right ? tr : tl);
      std::uint8_t* px = &p.pixels[(std::size_t{y} * w + x) * 4];
      px[0] = c & 0xFF;          // blue
      px[1] = (c >> 8) & 0xFF;   // green
      px[2] = (c >> 16) & 0xFF;  // red
      px[3] = c >> 24;           // alpha
    }
  return p;
}

// The bytes of a project file with the given preview (none when null). The
// table container holds 16 placeholder bytes; the reader of the plain parts
// never deciphers it.
inline std::vector<std::uint8_t> MakeOvpProjectBytes(const OvpPreview* preview) {
  std::vector<std::uint8_t> previewBlock;
  if (preview && EncodeOvpPreviewBlock(*preview, previewBlock) != S_OK) return {};
  std::vector<std::uint8_t> table;
  const std::uint32_t plainLength = 16;
  for (int i = 0; i < 4; ++i) table.push_back(static_cast<std::uint8_t>(plainLength >> (8 * i)));
  for (int i = 0; i < 16; ++i) table.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 37)));
  OvpLayout layout;
  if (ComputeOvpLayout(table.size(), previewBlock.size(), layout) != S_OK) return {};
  std::vector<std::uint8_t> file = EncodeOvpHeader(MakeOvpHeader(layout));
  const std::uint32_t e = static_cast<std::uint32_t>(table.size()), rootOffset = 0;
  for (std::uint32_t v : {e, rootOffset})
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  file.insert(file.end(), table.begin(), table.end());
  file.insert(file.end(), previewBlock.begin(), previewBlock.end());
  return file;
}

inline bool WriteBytesFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
