/*
 * The ovp-thumbnailer command loads the server library found next to its own executable. It either
 * calls the library's registration exports or drives one thumbnail object through Load,
 * GetLocation and Extract, then writes the bitmap's pixels as a PNG. MakeThumbnail owns the loaded
 * library and every COM object for one call, and RunThumbnailer maps the results to exit codes 0,
 * 1 and 2.
 */
#include "thumbnail/tool/Thumbnailer.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com/ComPtr.h"
#include "platform/com/DibBitmap.h"
#include "platform/com/InProcServer.h"
#include "platform/com/ShellThumbnail.h"
#include "thumbnail/server/OVPThumb.h"
#include "thumbnail/tool/PngFile.h"

namespace {

std::string LibraryBesideProgram() {
  char self[PATH_MAX];
  // readlink does not terminate the name, so its length n builds the string. The folder keeps its
  // trailing slash before the library name.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "libovpthumb.so";
}

// The pixels of a bitmap the server handed out; frees the bitmap.
bool TakePixels(HBITMAP bitmap, ThumbnailImage& image) {
  BITMAPINFO info{};
  // The first call, with no pixel buffer, fills info, and its result is taken as the row count.
  // The second call must copy exactly that many rows, or it counts as a failure. The bitmap is
  // deleted on both paths.
  const int rows = GetDIBits(nullptr, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS);
  bool ok = rows > 0 && info.bmiHeader.biWidth > 0;
  if (ok) {
    image.width = static_cast<std::uint32_t>(info.bmiHeader.biWidth);
    image.height = static_cast<std::uint32_t>(rows);
    image.bgra.resize(std::size_t{image.width} * image.height * 4);
    ok = GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(rows), image.bgra.data(), &info,
                   DIB_RGB_COLORS) == rows;
  }
  DeleteBitmap(bitmap);
  return ok;
}

bool ParseSize(const char* text, int& size) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // Rejects overflow, an empty number, trailing text such as 12x, and sizes outside 1 to
  // kMaxThumbnailSize.
  if (errno != 0 || end == text || *end != '\0' || v < 1 || v > kMaxThumbnailSize) return false;
  size = static_cast<int>(v);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ovp-thumbnailer -s SIZE INPUT OUTPUT.png\n"
               "       ovp-thumbnailer --register | --unregister\n"
               "SIZE is 1 to %d pixels.\n",
               kMaxThumbnailSize);
  return 2;
}

}  // namespace

HRESULT MakeThumbnail(const std::string& library, const std::string& input, int size,
                      ThumbnailImage& image) {
  InProcServer server;
  std::string error;
  if (!server.Load(library, &error)) {
    std::fprintf(stderr, "ovp-thumbnailer: %s\n", error.c_str());
    return E_UNEXPECTED;
  }
  HRESULT hr;
  {
    // The interfaces live in this block so they are all released before the count check below and
    // before server is destroyed.
    ComPtr<IClassFactory> factory;
    ComPtr<IPersistFile> file;
    ComPtr<IExtractImage> extract;
    hr = server.GetClassObject(CLSID_OVPThumb, IID_IClassFactory, factory.Out());
    if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IPersistFile, file.Out());
    if (SUCCEEDED(hr)) hr = file->Load(input.c_str(), 0);
    if (SUCCEEDED(hr)) hr = file->QueryInterface(IID_IExtractImage, extract.Out());
    if (SUCCEEDED(hr)) {
      const SIZE wanted{size, size};
      DWORD priority = 0, flags = IEIFLAG_ASPECT;
      // E_PENDING only says the object could extract asynchronously; the tool takes it as success
      // and calls Extract directly.
      hr = extract->GetLocation(nullptr, 0, &priority, &wanted, 32, &flags);
      if (hr == E_PENDING) hr = S_OK;
    }
    HBITMAP bitmap = nullptr;
    if (SUCCEEDED(hr)) hr = extract->Extract(&bitmap);
    if (SUCCEEDED(hr) && !TakePixels(bitmap, image)) hr = E_FAIL;
  }
  // Every object is released: the library may go with the server.
  if (server.CanUnloadNow() != S_OK) std::fprintf(stderr, "ovp-thumbnailer: the library still holds objects\n");
  return hr;
}

int RunThumbnailer(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--register") == 0 || std::strcmp(argv[1], "--unregister") == 0)) {
    InProcServer server;
    std::string error;
    if (!server.Load(LibraryBesideProgram(), &error)) {
      std::fprintf(stderr, "ovp-thumbnailer: %s\n", error.c_str());
      return 1;
    }
    const bool reg = std::strcmp(argv[1], "--register") == 0;
    // Registration runs through the library's own exports, so the entry names the folder the
    // library was loaded from.
    const HRESULT hr = reg ? server.RegisterServer() : server.UnregisterServer();
    if (FAILED(hr)) {
      std::fprintf(stderr, "ovp-thumbnailer: registration failed (0x%08x)\n", static_cast<unsigned>(hr));
      return 1;
    }
    return 0;
  }
  int size = 0;
  if (argc != 5 || std::strcmp(argv[1], "-s") != 0 || !ParseSize(argv[2], size)) return Usage();
  const std::string input = argv[3], output = argv[4];
  ThumbnailImage image;
  HRESULT hr = MakeThumbnail(LibraryBesideProgram(), input, size, image);
  if (SUCCEEDED(hr)) hr = WritePngFile(output, image.width, image.height, image.bgra);
  if (FAILED(hr)) {
    std::fprintf(stderr, "ovp-thumbnailer: no thumbnail for %s (0x%08x)\n", input.c_str(),
                 static_cast<unsigned>(hr));
    return 1;
  }
  return 0;
}
