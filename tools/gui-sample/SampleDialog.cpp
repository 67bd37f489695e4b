/*
 * Builds a sample dialog holding one control of each kind. The dialog is skinned with a texture
 * from DrawSampleSkin and drawn with an effect that ReadSampleEffect deciphers from a file. Open
 * calls Close first, creates the GUI manager, compiles the effect and fills the skin texture. It
 * then sets the dialog's geometry and progress-bar defaults, adds the controls and hands the
 * device to the manager. Close tears down m_manager and m_skin in the reverse order, and does
 * nothing when no manager exists.
 */
#include "tools/gui-sample/SampleDialog.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/AesCipher.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIButton.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIComboBox.h"
#include "render/VlxGUIEditBox.h"
#include "render/VlxGUIListBox.h"
#include "render/VlxGUIProgressBar.h"
#include "render/VlxGUIRadioButton.h"
#include "render/VlxGUISlider.h"
#include "render/VlxGUIStatic.h"
#include "tools/gui-sample/SampleSkin.h"

// Deciphers the container at path the same way ReadAssetBesideProgram does. A missing, short or
// undecipherable file gives an empty string.
std::string ReadSampleEffect(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> container((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (container.size() < kAesContainerHeader) return {};
  std::vector<std::uint8_t> plain(container.size() - kAesContainerHeader);
  std::uint32_t length = 0;
  if (AesDecryptBuffer(container.data(), plain.data(), static_cast<std::uint32_t>(container.size()), &length) != S_OK)
    return {};
  return std::string(plain.begin(), plain.begin() + length);
}

namespace {

// The dialog's controls, one of every kind.
void Populate(VlxGUIDialog* d) {
  VlxGUIStatic* title = nullptr;
  d->AddStatic(1, "Orvalen GUI toolkit sample", 16, 10, 320, 24, false, &title);
  d->AddButton(2, "Generate", 16, 44, 130, 38, 'G');
  VlxGUIButton* print = nullptr;
  d->AddButton(3, "Print", 156, 44, 130, 38, 'P', false, &print);
  // Print starts disabled, so the sample shows a disabled button next to an enabled one.
  print->SetEnabled(false);
  d->AddCheckBox(4, "Mirror output", 16, 98, 200, 22, true);
  d->AddCheckBox(5, "Show grid", 16, 126, 200, 22, false);
  d->AddRadioButton(6, 1, "Lenticular", 16, 160, 200, 22, true);
  d->AddRadioButton(7, 1, "Anaglyph", 16, 188, 200, 22, false);
  d->AddStaticColor(8, 0xFFC8102E, 16, 226, 40, 28);
  d->AddStaticColor(9, 0xFF00843D, 62, 226, 40, 28);
  d->AddStaticColor(10, 0xFF0057B8, 108, 226, 40, 28);
  // A region of the skin texture 27 texels square (81..108 by 54..81), shown in a 28x28 static.
  const RECT dot{81, 54, 108, 81};
  d->AddStaticTexture(11, 160, 226, 28, 28, &dot);
  VlxGUIStatic* label = nullptr;
  d->AddStatic(12, "Progress", 16, 268, 120, 20, false, &label);
  label->GetElement(0)->textFormat = 4;  // left, vertically centred
  d->AddProgressBar(13, 16, 292, 270, 26, 0, 100, 64);

  VlxGUIComboBox* combo = nullptr;
  d->AddComboBox(20, 320, 44, 240, 34, 0, false, &combo);
  for (const char* lens : {"60 LPI lens sheet", "75 LPI lens sheet", "100 LPI lens sheet"}) combo->AddItem(lens, nullptr);
  // Index 1 selects the second item, "75 LPI lens sheet".
  combo->SetSelectedByIndex(1);
  d->AddSlider(21, 320, 96, 240, 30, 0, 100, 35);
  VlxGUIEditBox* edit = nullptr;
  d->AddEditBox(22, "Depth 1.25 mm", 320, 138, 240, 36, false, &edit);
  VlxGUIListBox* list = nullptr;
  d->AddListBox(23, 320, 188, 240, 130, 0, &list);
  for (const char* item : {"Layer group 1", "Background", "Foreground figure", "Sky", "Text", "Frame", "Shadow",
                           "Height map"})
    list->AddItem(item, 0);
  // Index 2 selects "Foreground figure".
  list->SelectItem(2);
  d->RequestFocus(edit);
}

}  // namespace

bool SampleDialog::Open(VlxVideoManagerDirectGraphics* video, HWND window, const std::string& effectText) {
  // Frees any manager and skin from an earlier Open, so Open can be called again.
  Close();
  IDirect3DDevice9* device = video->GetDevice();
  // Created before the checks below. On a later failure Open returns false while the manager, and
  // possibly the skin, are still held; Close releases them.
  m_manager = new VlxGUIManager(window);
  // Empty effect text fails before anything is compiled.
  if (effectText.empty() ||
      video->CreateEffectFromBuffer(effectText.c_str(), &m_manager->effect, static_cast<int>(effectText.size())) != 0)
    return false;
  if (device->CreateTexture(kSampleSkinSize, kSampleSkinSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_skin,
                            nullptr) != D3D_OK)
    return false;
  D3DLOCKED_RECT lr{};
  if (m_skin->LockRect(0, &lr, nullptr, 0) != D3D_OK) return false;
  const std::vector<std::uint32_t> texels = DrawSampleSkin();
  // Rows are copied one at a time because the locked Pitch can exceed kSampleSkinSize*4 bytes.
  for (int y = 0; y < kSampleSkinSize; ++y)
    std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * kSampleSkinSize], kSampleSkinSize * 4);
  m_skin->UnlockRect(0);

  m_dialog.Init(m_manager);
  m_dialog.x = 20;
  m_dialog.y = 20;
  m_dialog.width = 600;
  m_dialog.height = 440;
  m_dialog.LayoutScrollBars();
  m_dialog.SetBackgroundColors(0xE0203048, 0xE0283A58, 0xE0182438, 0xE0182438);
  m_dialog.SetTexture(0, m_skin);
  // This skin draws progress bars with the drop-down list's field and
  // highlight.
  VlxGUIElement element{};
  // Skin rectangles: back is 228x37 texels and bar is 228x20.
  const RECT back{13, 123, 241, 160}, bar{12, 163, 240, 183};
  element.SetFont(0, 0xFF101820, 5);
  element.SetTexture(0, &back);
  // The same element is reused. Slot 0 gets the field, then the font and texture are overwritten
  // for slot 1, the highlight. Both are set before Populate adds the progress bar.
  m_dialog.SetDefaultElement(VLX_GUI_PROGRESSBAR, 0, &element);
  element.SetFont(0, 0xFFFFFFFF, 5);
  element.SetTexture(0, &bar);
  m_dialog.SetDefaultElement(VLX_GUI_PROGRESSBAR, 1, &element);
  Populate(&m_dialog);
  // The manager is told about the device only after every control exists.
  m_manager->OnCreateDevice(video);
  m_manager->OnResetDevice();
  // The mouse over the first button shows its hover colours.
  m_dialog.MsgProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(20 + 60, 20 + 60));
  return true;
}

void SampleDialog::Close() {
  // Does nothing when Open was never called or Close already ran.
  if (!m_manager) return;
  m_dialog.RemoveAllControls();
  // Device teardown happens before the skin is released and the manager is deleted. Both pointers
  // are then nulled so a second Close returns early.
  m_manager->OnLostDevice();
  m_manager->OnDestroyDevice();
  if (m_skin) m_skin->Release();
  m_skin = nullptr;
  delete m_manager;
  m_manager = nullptr;
}
