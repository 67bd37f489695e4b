// What the panels show while the program works: the generation panel's
// abort button and progress, the processing dialog, the output size fields,
// the panel shortcuts, and where the mouse last was.
#include <climits>
#include <cstdio>

#include "model/ConvertInfo.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIProgressBar.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIControlAccess.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/ResizebleWindowManager.h"

using namespace gui_controls;

namespace {

// fraction x 100 truncated; a product outside the 32-bit range gives the
// smallest integer, which the bar clamps to its minimum.
int Percent(float fraction) {
  // For example, 0.257 gives 25.7 and then 25. The negated test also sends NaN to INT_MIN, since
  // every comparison with NaN is false.
  const float p = fraction * 100.0f;
  // INT_MAX as a float rounds up to 2^31, so the strict < keeps the cast to int in range.
  if (!(p >= static_cast<float>(INT_MIN) && p < static_cast<float>(INT_MAX))) return INT_MIN;
  return static_cast<int>(p);
}

void SetBar(VlxGUIDialog* d, int id, float fraction) {
  if (auto* bar = Find<VlxGUIProgressBar>(d, id, VLX_GUI_PROGRESSBAR)) bar->SetValue(Percent(fraction));
}

void ShowId(VlxGUIDialog* d, int id, bool visible) {
  if (VlxGUIControl* c = d ? d->GetControl(id) : nullptr) c->SetVisible(visible);
}

}  // namespace

int GUI::IsOpenWhenGeneratedChecked() const { return IsChecked(generationPanel, 581) ? 1 : 0; }

// While a run is going, 260 and 261 show, and the generate button 256 hides along with 258 and
// 257. OnGenerationFinished swaps the two sets back.
void GUI::OnGenerationStarted() {
  for (int id : {260, 261}) ShowId(generationPanel, id, true);
  for (int id : {256, 258, 257}) ShowId(generationPanel, id, false);
}

void GUI::OnGenerationFinished() {
  for (int id : {260, 261}) ShowId(generationPanel, id, false);
  for (int id : {256, 258, 257}) ShowId(generationPanel, id, true);
}

void GUI::SetGenerationProgress(float fraction) { SetBar(generationPanel, 259, fraction); }

void GUI::SetProcessingProgress(float fraction) { SetBar(processingDialog, 384, fraction); }

// A nonzero loading shows 385, otherwise 386. The other one is not hidden here; only
// HideProcessingDialog hides both.
void GUI::ShowProcessingDialog(int loading) {
  if (!processingDialog) return;
  ShowId(processingDialog, loading ? 385 : 386, true);
  processingDialog->visible = true;
}

void GUI::HideProcessingDialog() {
  if (!processingDialog) return;
  ShowId(processingDialog, 385, false);
  ShowId(processingDialog, 386, false);
  processingDialog->visible = false;
}

void GUI::ShowGenerateProcessingDialog() {
  if (!processingDialog) return;
  ShowId(processingDialog, 387, true);
  processingDialog->visible = true;
}

// Both dialog pairs share the dialog's single visible flag, so hiding the generate control hides
// the whole dialog, whichever of 385 or 386 is shown.
void GUI::HideGenerateProcessingDialog() {
  if (!processingDialog) return;
  ShowId(processingDialog, 387, false);
  processingDialog->visible = false;
}

int GUI::IsProcessingDialogShown() { return processingDialog && processingDialog->visible ? 1 : 0; }

// Each row fills up to four read-only fields from the model. Indexes 0 and 1 ask for pixels and 2
// and 3 for millimetres; even indexes give width and odd ones height. So index 3 of the anaglyph
// row puts the millimetre height into 339. A zero id, as in the GIF row, is skipped.
void GUI::RefreshOutputSizeFields() {
  ConvertInfo* model = m_application ? m_application->GetConvertInfo() : nullptr;
  if (!model) return;
  struct Row {
    int panel;
    std::uint32_t type;
    int ids[4];  // width px, height px, width mm, height mm (0: none)
  };
  static const Row rows[] = {{1, ConvertInfo::kOutputAnagliph, {336, 337, 338, 339}},
                             {2, ConvertInfo::kOutputGif, {340, 341, 0, 0}},
                             {3, ConvertInfo::kOutputPerspectives, {342, 343, 344, 345}},
                             {4, ConvertInfo::kOutputViewDirect, {346, 347, 348, 349}},
                             {5, ConvertInfo::kOutputViewCross, {350, 351, 352, 353}}};
  char text[32];
  for (const Row& r : rows)
    for (int i = 0; i < 4; ++i) {
      VlxGUIEditBox* field = Edit(outputPanels[r.panel], r.ids[i]);
      if (!r.ids[i] || !field) continue;
      const int pixels = i < 2;
      const std::uint32_t v = i % 2 == 0 ? model->GetOutputWidth(r.type, pixels) : model->GetOutputHeight(r.type, pixels);
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
      field->SetText(text);
      field->SetEnabled(false);
    }
}

// Returns 1 only when a control was pressed. Alt alone with 1 to 4 on a system key-down presses
// top-bar buttons 3 to 6, refusing 4 while it is disabled. Ctrl alone on a key-down handles 1 to 5
// (radios 98 to 102, only while the images panel is open), 6 (radio 103 whichever panel is open,
// if enabled) and VK_OEM_3 (radio 97 while the images panel is open). Any other modifier mix
// returns 0.
int GUI::HandleShortcut(UINT message, WPARAM key, LPARAM, int ctrl, int alt, int shift) {
  const bool altOnly = alt && !ctrl && !shift;
  const bool ctrlOnly = ctrl && !alt && !shift;
  const bool imagesOpen = m_mainPanels && m_mainPanels->GetCurrent() == imagesPanel;
  if (message == WM_SYSKEYDOWN && altOnly && key >= '1' && key <= '4') {
    VlxGUIButton* header = Button(topBar, 3 + static_cast<int>(key - '1'));
    if (!header || (key == '4' && !header->GetEnabled())) return 0;
    Press(header);
    return 1;
  }
  if (message != WM_KEYDOWN || !ctrlOnly) return 0;
  if (key >= '1' && key <= '5') {
    VlxGUIRadioButton* radio = Radio(imagesPanel, 98 + static_cast<int>(key - '1'));
    if (!imagesOpen || !radio || !radio->GetEnabled()) return 0;
    Press(radio);
    return 1;
  }
  if (key == '6') {
    VlxGUIRadioButton* radio = Radio(imagesPanel, 103);
    if (!radio || !radio->GetEnabled()) return 0;
    Press(radio);
    return 1;
  }
  if (key == VK_OEM_3 && imagesOpen) {
    Press(Radio(imagesPanel, 97));
    return 1;
  }
  return 0;
}

void GUI::OnImagesReloaded() {}

// Returns 0 without a GUI manager or top bar; otherwise it reports whether the top bar contains
// the manager's mouse position.
int GUI::IsMouseOverTopBar() {
  if (!m_manager || !topBar) return 0;
  int x = 0, y = 0;
  m_manager->GetMousePosition(&x, &y);
  return topBar->ContainsPoint(POINT{x, y}) ? 1 : 0;
}
