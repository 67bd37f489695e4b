// ovp-thumbnailer: the desktop's thumbnailer command for project files.
//
//   ovp-thumbnailer -s SIZE INPUT OUTPUT.png
//   ovp-thumbnailer --register | --unregister
//
// It drives the thumbnail server library as a file manager's host drives
// an in-process server: dlopen, class factory, IPersistFile::Load,
// IExtractImage::GetLocation and Extract, then the bitmap as PNG. The
// library is libovpthumb.so beside the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ResultCodes.h"

// A thumbnail in memory: width × height pixels of B, G, R, A.
struct ThumbnailImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

constexpr int kMaxThumbnailSize = 4096;

// Makes the thumbnail of the project at `input`, asked for at size × size,
// through the server library at `library`. The library's own result on
// failure (E_FAIL for a file without a usable preview), E_UNEXPECTED when
// the library cannot be loaded.
HRESULT MakeThumbnail(const std::string& library, const std::string& input, int size,
                      ThumbnailImage& image);

// The command: exit status 0 when the PNG (or the registration) was made,
// 1 when not (nothing is written then), 2 for a wrong command line.
int RunThumbnailer(int argc, char** argv);
