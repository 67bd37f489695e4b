// orvalen-gui-sample <out.png>: a dialog with every kind of control of the
// GUI toolkit, drawn with a sample skin into a real window, presented, and
// saved as a PNG for people to look at.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/AesCipher.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUISlider.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tools/common/ScreenCapture.h"
#include "tools/gui-sample/SampleSkin.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

LRESULT SampleWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The dialog's controls, one of every kind.
void Populate(VlxGUIDialog* d) {
  VlxGUIStatic* title = nullptr;
  d->AddStatic(1, "Orvalen GUI toolkit sample", 16, 10, 320, 24, false, &title);
  d->AddButton(2, "Generate", 16, 44, 130, 38, 'G');
  VlxGUIButton* print = nullptr;
  d->AddButton(3, "Print", 156, 44, 130, 38, 'P', false, &print);
  print->SetEnabled(false);
  d->AddCheckBox(4, "Mirror output", 16, 98, 200, 22, true);
  d->AddCheckBox(5, "Show grid", 16, 126, 200, 22, false);
  d->AddRadioButton(6, 1, "Lenticular", 16, 160, 200, 22, true);
  d->AddRadioButton(7, 1, "Anaglyph", 16, 188, 200, 22, false);
  d->AddStaticColor(8, 0xFFC8102E, 16, 226, 40, 28);
  d->AddStaticColor(9, 0xFF00843D, 62, 226, 40, 28);
  d->AddStaticColor(10, 0xFF0057B8, 108, 226, 40, 28);
  const RECT dot{81, 54, 108, 81};
  d->AddStaticTexture(11, 160, 226, 28, 28, &dot);
  VlxGUIStatic* label = nullptr;
  d->AddStatic(12, "Progress", 16, 268, 120, 20, false, &label);
  label->GetElement(0)->textFormat = 4;  // left, vertically centred
  d->AddProgressBar(13, 16, 292, 270, 26, 0, 100, 64);

  VlxGUIComboBox* combo = nullptr;
  d->AddComboBox(20, 320, 44, 240, 34, 0, false, &combo);
  for (const char* lens : {"60 LPI lens sheet", "75 LPI lens sheet", "100 LPI lens sheet"}) combo->AddItem(lens, nullptr);
  combo->SetSelectedByIndex(1);
  d->AddSlider(21, 320, 96, 240, 30, 0, 100, 35);
  VlxGUIEditBox* edit = nullptr;
  d->AddEditBox(22, "Depth 1.25 mm", 320, 138, 240, 36, false, &edit);
  VlxGUIListBox* list = nullptr;
  d->AddListBox(23, 320, 188, 240, 130, 0, &list);
  for (const char* item : {"Layer group 1", "Background", "Foreground figure", "Sky", "Text", "Frame", "Shadow",
                           "Height map"})
    list->AddItem(item, 0);
  list->SelectItem(2);
  d->RequestFocus(edit);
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

  VlxVideoManagerDirectGraphics* video = StartVideo(window, kWidth, kHeight);
  if (!video) {
    std::fprintf(stderr, "no Direct3D device\n");
    return 1;
  }
  IDirect3DDevice9* device = video->GetDevice();
  int status = 1;
  {
    VlxGUIManager manager(window);
    const std::string effectText = ReadAssetBesideProgram("Effects/GUI.fx");
    if (effectText.empty() ||
        video->CreateEffectFromBuffer(effectText.c_str(), &manager.effect, static_cast<int>(effectText.size())) != 0) {
      std::fprintf(stderr, "cannot load Effects/GUI.fx beside the program\n");
      return 1;
    }
    IDirect3DTexture9* skin = nullptr;
    device->CreateTexture(kSampleSkinSize, kSampleSkinSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &skin, nullptr);
    D3DLOCKED_RECT lr{};
    skin->LockRect(0, &lr, nullptr, 0);
    const std::vector<std::uint32_t> texels = DrawSampleSkin();
    for (int y = 0; y < kSampleSkinSize; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * kSampleSkinSize], kSampleSkinSize * 4);
    skin->UnlockRect(0);

    VlxGUIDialog dialog;
    dialog.Init(&manager);
    dialog.x = 20;
    dialog.y = 20;
    dialog.width = 600;
    dialog.height = 440;
    dialog.LayoutScrollBars();
    dialog.SetBackgroundColors(0xE0203048, 0xE0283A58, 0xE0182438, 0xE0182438);
    dialog.SetTexture(0, skin);
    // This skin draws progress bars with the drop-down list's field and
    // highlight.
    VlxGUIElement element{};
    const RECT back{13, 123, 241, 160}, bar{12, 163, 240, 183};
    element.SetFont(0, 0xFF101820, 5);
    element.SetTexture(0, &back);
    dialog.SetDefaultElement(VLX_GUI_PROGRESSBAR, 0, &element);
    element.SetFont(0, 0xFFFFFFFF, 5);
    element.SetTexture(0, &bar);
    dialog.SetDefaultElement(VLX_GUI_PROGRESSBAR, 1, &element);
    Populate(&dialog);
    manager.OnCreateDevice(video);
    manager.OnResetDevice();
    // The mouse over the first button shows its hover colours.
    dialog.MsgProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(20 + 60, 20 + 60));

    std::vector<std::uint32_t> pixels;
    for (int frame = 0; frame < 40; ++frame) {
      MSG msg{};
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF404850, 1.0f, 0);
      video->BeginScene();
      dialog.OnRender(0.05f);
      video->EndScene();
      if (frame == 39) pixels = ReadBackBuffer(device, kWidth, kHeight);
      video->Present();
    }
    status = WritePng(argv[1], pixels, kWidth, kHeight) ? 0 : 1;
    if (status) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    dialog.RemoveAllControls();
    manager.OnLostDevice();
    manager.OnDestroyDevice();
    skin->Release();
  }
  video->Shutdown();
  video->Release();
  DestroyWindow(window);
  return status;
}
