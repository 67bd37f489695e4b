/*
 * Helpers for tools that draw into a window and save the result. StartVideo configures and starts
 * a video manager for a window. ReadBackBuffer copies a device's back buffer into ARGB pixels, and
 * WritePng saves those pixels as an RGB PNG through libpng. ReadAssetBesideProgram reads an
 * enciphered file from the program's folder and returns its deciphered bytes.
 */
#include "tools/common/ScreenCapture.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/AesCipher.h"
#include "platform/d3d9/Direct3D9.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// Copies the back buffer into a system-memory surface with GetRenderTargetData, then locks that
// copy. If any step fails, the zero-filled px is returned unchanged.
std::vector<std::uint32_t> ReadBackBuffer(IDirect3DDevice9* device, int kWidth, int kHeight) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight);
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  D3DLOCKED_RECT lr{};
  if (back && copy && device->GetRenderTargetData(back, copy) == D3D_OK &&
      copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    // Rows are copied one at a time because Pitch can exceed kWidth*4. For width 800, each copy
    // moves 3200 bytes, while the source advances by Pitch.
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&px[static_cast<std::size_t>(y) * kWidth], static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch,
                  kWidth * 4);
    copy->UnlockRect();
  }
  // Each surface is released only if it was created, so this also works when just one of them
  // exists.
  if (copy) copy->Release();
  if (back) back->Release();
  return px;
}

bool WritePng(const char* path, const std::vector<std::uint32_t>& argb, int width, int height) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Also reached when png or info could not be created. On a libpng error, control jumps back
  // here, and both the structs and the file are freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // Eight bits per channel with no alpha, so each pixel's top byte is dropped.
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
      // For example, 0xFF336699 yields the row bytes 0x33, 0x66 and 0x99.
      row[x * 3 + 0] = static_cast<png_byte>(p >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The result depends on fclose, so a failed final flush still reports false.
  return std::fclose(f) == 0;
}

std::string ReadAssetBesideProgram(const char* name) {
  // Finds the running program's own path through the /proc/self/exe link.
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> container((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file shorter than the container header, including a missing file read as empty, gives an
  // empty string.
  if (container.size() < kAesContainerHeader) return {};
  // Sized as an upper bound. AesDecryptBuffer reports the true plain length in length, and only
  // that many bytes are returned.
  std::vector<std::uint8_t> plain(container.size() - kAesContainerHeader);
  std::uint32_t length = 0;
  if (AesDecryptBuffer(container.data(), plain.data(), static_cast<std::uint32_t>(container.size()), &length) != S_OK)
    return {};
  return std::string(plain.begin(), plain.begin() + length);
}


// All parameters are set before Init and CreateDevice. On failure the manager is released and null
// is returned, so the caller owns any non-null result.
VlxVideoManagerDirectGraphics* StartVideo(HWND window, int width, int height) {
  auto* video = new VlxVideoManagerDirectGraphics;
  const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  const std::uint32_t bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
  video->SetParam(VLX_VIDEO_HEAD0_WINDOW, window);
  video->SetParam(VLX_VIDEO_WIDTH, &w);
  video->SetParam(VLX_VIDEO_HEIGHT, &h);
  video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
  video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
  if (video->Init() != 0 || video->CreateDevice() != 0) {
    video->Release();
    return nullptr;
  }
  return video;
}
