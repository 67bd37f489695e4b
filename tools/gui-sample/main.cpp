// orvalen-gui-sample <out.png>: a dialog with every kind of control of the
// GUI toolkit, drawn with a sample skin into a real window, presented, and
// saved as a PNG for people to look at.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tools/gui-sample/SampleDialog.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

LRESULT SampleWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

bool WritePng(const char* path, const std::vector<std::uint32_t>& argb, int width, int height) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
      row[x * 3 + 0] = static_cast<png_byte>(p >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

std::vector<std::uint32_t> ReadBackBuffer(IDirect3DDevice9* device) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(kWidth) * kHeight);
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  D3DLOCKED_RECT lr{};
  if (back && copy && device->GetRenderTargetData(back, copy) == D3D_OK &&
      copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&px[static_cast<std::size_t>(y) * kWidth], static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch,
                  kWidth * 4);
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  if (back) back->Release();
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvalen-gui-sample <out.png>\n");
    return 2;
  }
  AesSetKey(AesBuiltInKey());
  WNDCLASSA wc{};
  wc.lpfnWndProc = &SampleWindowProc;
  wc.lpszClassName = "OrvalenGuiSample";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("OrvalenGuiSample", "Orvalen GUI sample", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  ShowWindow(window, SW_SHOW);

  auto* video = new VlxVideoManagerDirectGraphics;
  const std::uint32_t w = kWidth, h = kHeight, bb = VLX_FMT_A8R8G8B8, depth = VLX_FMT_D24S8;
  video->SetParam(VLX_VIDEO_HEAD0_WINDOW, window);
  video->SetParam(VLX_VIDEO_WIDTH, &w);
  video->SetParam(VLX_VIDEO_HEIGHT, &h);
  video->SetParam(VLX_VIDEO_BACKBUFFER_FORMAT, &bb);
  video->SetParam(VLX_VIDEO_DEPTH_FORMAT, &depth);
  if (video->Init() != 0 || video->CreateDevice() != 0) {
    std::fprintf(stderr, "no Direct3D device\n");
    return 1;
  }
  IDirect3DDevice9* device = video->GetDevice();
  int status = 1;
  {
    SampleDialog sample;
    const std::string effectPath =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Effects/GUI.fx").string();
    if (!sample.Open(video, window, ReadSampleEffect(effectPath))) {
      std::fprintf(stderr, "cannot load Effects/GUI.fx beside the program\n");
      return 1;
    }
    std::vector<std::uint32_t> pixels;
    for (int frame = 0; frame < 40; ++frame) {
      MSG msg{};
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF404850, 1.0f, 0);
      video->BeginScene();
      sample.Dialog().OnRender(0.05f);
      video->EndScene();
      if (frame == 39) pixels = ReadBackBuffer(device);
      video->Present();
    }
    status = WritePng(argv[1], pixels, kWidth, kHeight) ? 0 : 1;
    if (status) std::fprintf(stderr, "cannot write %s\n", argv[1]);
  }
  video->Shutdown();
  video->Release();
  DestroyWindow(window);
  return status;
}
