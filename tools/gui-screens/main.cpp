// orvalen-gui-screens <out-dir> [language]: builds the program's whole GUI on a real
// window and device with the assets beside the program, then draws the
// main window with each side panel open and each modal dialog over it,
// saving one PNG per view into <out-dir>. The language is one of the
// language file's (English when not given).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/PitchTestModelOwner.h"
#include "convert/PitchTestRender.h"
#include "framework/AesCipher.h"
#include "framework/VlxStringTable.h"
#include "model/ConvertInfo.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"
#include "render/VlxGUIStatic.h"
#include "render/VlxTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "tools/common/ScreenCapture.h"
#include "ui/DoubleStaticColorWithRedirect.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUICatalogue.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUIInformationMessage.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"

namespace {

// Also the basis of the information message's rectangles below, which hang from kHeight.
constexpr int kWidth = 1280, kHeight = 1024;

// Every message is left to the default handling; views are set by code, not by input.
LRESULT ScreensWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Sample content for the dialogs: a few lenses, a pitch-test colour list
// and two offered versions, so that the dialogs are drawn as a user sees
// them (the lens file lives in a scratch folder and is never written).
class ScreensApplication : public GUIApplication {
 public:
  // Members are built in declaration order: m_pitchOwner takes m_model's address and m_pitchTest
  // takes m_pitchOwner's, so those three must stay declared in that order.
  explicit ScreensApplication(VlxBaseVideoManager* video)
      : m_video(video), m_model(nullptr, video), m_lenses("/nonexistent/LensesBase.ini"), m_pitchOwner(&m_model),
        m_pitchTest(video, &m_pitchOwner) {
    // Each row gives a lens's name, pitch size, view distance and angle, all as text.
    const char* rows[][4] = {{"Lenticular 40 LPI", "40", "150", "30"},
                             {"Lenticular 62 LPI", "62", "75", "40"},
                             {"Lenticular 75 LPI", "75", "50", "45"}};
    for (auto& r : rows) {
      LensesDatabase::DatabaseElement e{};
      // snprintf cuts each text to its field's size and always ends it with a terminator.
      std::snprintf(e.Name, sizeof e.Name, "%s", r[0]);
      std::snprintf(e.PitchSize, sizeof e.PitchSize, "%s", r[1]);
      std::snprintf(e.ViewDistance, sizeof e.ViewDistance, "%s", r[2]);
      std::snprintf(e.Angle, sizeof e.Angle, "%s", r[3]);
      m_lenses.Add(e);
    }
    m_pitchTest.GetColors() = {{255, 255, 255, 0, 0, 0, 0}, {220, 30, 40, 0, 219, 209, 35},
                               {30, 120, 220, 220, 115, 0, 35}, {0, 0, 0, 0, 0, 0, 255}};
    // Two versions: the current one, and a preferable one with a list of changes, which later sits
    // at index 1 of m_versions.
    VlxUpdateManager::VersionInfo current, next;
    std::snprintf(current.VersionNumber, sizeof current.VersionNumber, "1.0");
    current.IsCurrentVersion = 1;
    std::snprintf(next.VersionNumber, sizeof next.VersionNumber, "1.1");
    next.IsPreferableVersion = 1;
    next.changes = std::make_shared<VlxArray<VlxUpdateManager::VersionInfo::ChangeDescription>>();
    for (const char* text : {"Faster generation of large lenticular prints.",
                             "The colour editor keeps the exact colour you typed."}) {
      VlxUpdateManager::VersionInfo::ChangeDescription d{};
      std::snprintf(d.text, sizeof d.text, "%s", text);
      next.changes->Add(d);
    }
    m_versions = {current, next};
  }
  // Returns 0 when the asset beside the program is missing or empty, otherwise 1 after handing the
  // text to the device; the last parameter is ignored.
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    const std::string text = ReadAssetBesideProgram(file);
    if (text.empty()) return 0;
    m_video->CreateEffectFromBuffer(text.c_str(), out, static_cast<int>(text.size()));
    return 1;
  }
  // The output is cleared first, so a failed load leaves it null; success needs a zero result from
  // the device and a texture.
  int LoadEncryptedTexture(const char* file, _VlxTexture** out) override {
    *out = nullptr;
    const std::string bytes = ReadAssetBesideProgram(file);
    if (bytes.empty()) return 0;
    return m_video->CreateTextureFromFileInMemoryEx(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 1,
                                                    0, VLX_FMT_A8R8G8B8, out) == 0 &&
           *out;
  }
  ConvertInfo* GetConvertInfo() override { return &m_model; }
  int GetUseSeparateDPI() override { return 0; }
  int GetAnagliphType() override { return 0; }
  void RequestQuit() override {}
  LensesDatabase* GetLensesDatabase() override { return &m_lenses; }
  // The lens's pitch size is parsed as a number and the view distance is ignored, e.g. "62" gives
  // 62.0; text that is not a number gives 0.
  double GetLenseSizeForViewDistance(const LensesDatabase::DatabaseElement& lens, float) const override {
    return std::strtod(lens.PitchSize, nullptr);
  }
  PitchTestRender* GetPitchTestRender() override { return &m_pitchTest; }
  std::int32_t GetLenseSetupType() const override { return 1; }
  const std::vector<VlxUpdateManager::VersionInfo>* GetUpdateVersions() override { return &m_versions; }
  int GetUpdateState() override { return 3; }

 private:
  VlxBaseVideoManager* m_video;
  ConvertInfo m_model;
  LensesDatabase m_lenses;
  PitchTestModelOwner m_pitchOwner;
  PitchTestRender m_pitchTest;
  std::vector<VlxUpdateManager::VersionInfo> m_versions;
};

// The English texts of the language file beside the program; without one
// every control shows its identifier.
void FillStrings(VlxStringTable* table, const char* name) {
  const std::string path =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Languages.lng").string();
  // Falls through when the file cannot be loaded or does not have the requested language.
  if (table->Load(path.c_str()) && table->SelectLanguage(name)) return;
  std::fprintf(stderr, "no Languages.lng beside the program: identifiers stand for their texts\n");
  // The fallback language's text for each identifier is the identifier itself, gathered from every
  // catalogue dialog.
  const int language = table->AddLanguage("English");
  std::vector<const char*> ids;
  // Entries without text, or flagged literal, are skipped because their text is not an identifier.
  auto collect = [&ids](const CatalogueDialog& d) {
    for (const CatalogueEntry& e : d.entries)
      if (e.text && !(e.flags & kCatLiteral)) ids.push_back(e.text);
  };
  for (const CatalogueDialog* d :
       {&kCatalogueTopBar, &kCatalogueBottomBar, &kCatalogueProjectMenu, &kCatalogueInformationMenu,
        &kCatalogueParametersPanel, &kCatalogueImagesPanel, &kCatalogueGenerationPanel, &kCataloguePrintPanel,
        &kCataloguePitchTestPanel, &kCatalogueMessageBox, &kCatalogueSaveChanges, &kCatalogueProcessing,
        &kCatalogueInformationMessage, &kCatalogueFullScreenHint, &kCatalogueUpdates, &kCataloguePreferences,
        &kCatalogueLensDatabase, &kCatalogueLensEdit, &kCatalogueColourEditor})
    collect(*d);
  for (const CatalogueDialog& d : kCatalogueOutputPanels) collect(d);
  // A first pass registers every identifier; the second looks up each index again through
  // AddIdentifier and sets the text.
  for (const char* id : ids) table->AddIdentifier(id);
  for (const char* id : ids) table->SetText(language, table->AddIdentifier(id), id);
  // English is selected even when a different language was asked for.
  table->SelectLanguage("English");
}

// What the per-frame work does for the side panels: the lists beside the
// open images panel, the output-type panels under the open generation
// panel.
// The print panel's image choice as the frame shows it for a result list
// of `count` images at image `shown`.
void ShowImageChoice(GUI& gui, int shown, int count) {
  // The format from the string table gets shown and count, e.g. 12 and 15; snprintf truncates
  // anything past 511 characters.
  char text[512];
  std::snprintf(text, sizeof text, GetStringTable()->Find("gui_print_selectable_text_format"), shown, count);
  // If no such static control exists, the text is left unset.
  if (auto* label = static_cast<VlxGUIStatic*>(gui.printPanel->GetControlOfType(412, VLX_GUI_STATIC)))
    label->SetText(text);
  // Controls 408 through 412, five of them, are made visible; any that are missing are skipped.
  for (int id = 408; id <= 412; ++id)
    if (VlxGUIControl* c = gui.printPanel->GetControl(id)) c->SetVisible(true);
}

// Runs each frame after the main panel manager's update and before the output panel manager's, so
// that lists and output panels follow where the panels are on that frame.
void PlaceSidePanels(GUI& gui) {
  ResizebleWindowManager* main = gui.GetMainPanelManager();
  // The layer and surface lists are shown only while the images panel is open.
  const bool images = main->IsOpen(gui.imagesPanel) != 0;
  gui.layerList->visible = gui.surfaceList->visible = images;
  // The lists' heights are clipped at the y of this top-bar button: with a limit of 900, a list at
  // y 700 and a maximum of 300, the height is min(300, 200) = 200.
  const int limit = gui.topBar->GetControlOfType(5, VLX_GUI_BUTTON)->y;
  // The lists' right edges line up at x 370.
  gui.layerList->x = gui.surfaceList->x = 370 - gui.layerListWidth;
  gui.layerList->y = gui.imagesPanel->y + gui.layerListY;
  gui.layerList->height = std::min(gui.layerListMaxHeight, limit - gui.layerList->y);
  gui.surfaceList->y = gui.imagesPanel->y + gui.surfaceListY;
  gui.surfaceList->height = std::min(gui.surfaceListMaxHeight, limit - gui.surfaceList->y);
  // The information caption and its box ride on their highlight.
  const int hx = gui.informationHeaderHighlight->x, hy = gui.informationHeaderHighlight->y;
  gui.topBar->GetControlOfType(26, VLX_GUI_STATIC)->SetLocation(hx + gui.informationHeaderOffsets[0],
                                                                hy + gui.informationHeaderOffsets[1]);
  gui.topBar->GetControlOfType(2, VLX_GUI_CHECKBOX)->SetLocation(hx + gui.informationHeaderOffsets[2],
                                                                 hy + gui.informationHeaderOffsets[3]);
  // Scroll bars are laid out after the heights are set, so they match the clipped sizes.
  gui.layerList->LayoutScrollBars();
  gui.surfaceList->LayoutScrollBars();
  const bool generation = main->IsOpen(gui.generationPanel) != 0;
  // Output panels are visible exactly while the generation panel is open, and they start 245
  // pixels below its top.
  for (VlxGUIDialog* panel : gui.outputPanels) panel->visible = generation;
  gui.GetOutputPanelManager()->SetOrigin(0, gui.generationPanel->y + 245);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: orvalen-gui-screens <out-dir> [language]\n");
    return 2;
  }
  // Created first so that every PNG path under it can be written; create_directories throws if it
  // cannot make the folder.
  std::filesystem::create_directories(argv[1]);
  AesSetKey(AesBuiltInKey());
  VlxStringTable strings;
  FillStrings(&strings, argc == 3 ? argv[2] : "English");
  WNDCLASSA wc{};
  wc.lpfnWndProc = &ScreensWindowProc;
  wc.lpszClassName = "OrvalenGuiScreens";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("OrvalenGuiScreens", "Orvalen GUI", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr,
                              nullptr, nullptr, nullptr);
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
  // A failed Init or any failed PNG sets 1, but the remaining shots still run.
  int status = 0;
  {
    // The app is declared before the gui that holds its address, so the gui is destroyed first,
    // and both go before video->Shutdown.
    ScreensApplication app(video);
    GUI gui(&app, video, window);
    if (gui.Init() != 0) {
      std::fprintf(stderr, "GUI::Init failed\n");
      status = 1;
    } else {
      // The mouse rests over the work area.
      gui.GetManager()->MsgProc(window, WM_MOUSEMOVE, 0, MAKELPARAM(900, 600));
      // The hidden rectangle lies just below the window's bottom edge (y 1024 to 1099); the shown
      // one is 120 to 45 pixels above it; both are 450 x 75.
      gui.informationMessage->hiddenRect = {415, kHeight, 415 + 450, kHeight + 75};
      gui.informationMessage->shownRect = {415, kHeight - 120, 415 + 450, kHeight - 45};
      // Each shot applies set, runs 30 frames of 0.05 s so that panel movement can settle,
      // captures frame 29 before Present, writes <out-dir>/<name>.png, then calls unset to restore
      // state for the next shot.
      auto shoot = [&](const char* name, const std::function<void()>& set, const std::function<void()>& unset) {
        set();
        std::vector<std::uint32_t> pixels;
        for (int frame = 0; frame < 30; ++frame) {
          MSG msg{};
          while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
          // Per-frame order: messages, the main panel manager, side-panel placement, output
          // panels, the information message, then clear and draw.
          gui.GetMainPanelManager()->Update(0.05f);
          PlaceSidePanels(gui);
          gui.GetOutputPanelManager()->Update(0.05f);
          gui.informationMessage->Update(0.05f);
          video->Clear(VLX_CLEAR_TARGET | VLX_CLEAR_ZBUFFER, 0xFF6A6E74, 1.0f, 0);
          video->BeginScene();
          gui.DrawDialogs(0.05f);
          video->EndScene();
          if (frame == 29) pixels = ReadBackBuffer(video->GetDevice(), kWidth, kHeight);
          video->Present();
        }
        const std::string path = std::string(argv[1]) + "/" + name + ".png";
        if (!WritePng(path.c_str(), pixels, kWidth, kHeight)) status = 1;
        unset();
      };
      auto nothing = [] {};
      // Builds a set closure that toggles the dialog with 0; shots pass nothing as unset, so the
      // next shot starts from the state that toggle left.
      auto panel = [&](VlxGUIDialog* d) { return [&gui, d] { gui.GetMainPanelManager()->Toggle(d, 0); }; };
      // Returns a pair of closures that show the dialog and hide it again, taken apart into set
      // and unset below.
      auto modal = [](VlxGUIDialog* d) { return std::make_pair([d] { d->visible = true; }, [d] { d->visible = false; }); };
      shoot("main-parameters", nothing, nothing);
      shoot("main-images", panel(gui.imagesPanel), nothing);
      shoot("main-generation", panel(gui.generationPanel), nothing);
      shoot("main-print",
            [&] {
              panel(gui.printPanel)();
              ShowImageChoice(gui, 12, 15);
            },
            nothing);
      shoot("main-menus-open",
            [&] {
              // The unset closure repeats the same two toggles that the set closure makes.
              gui.GetMainPanelManager()->Toggle(gui.projectMenu, 1);
              gui.GetMainPanelManager()->Toggle(gui.informationMenu, 1);
            },
            [&] {
              gui.GetMainPanelManager()->Toggle(gui.projectMenu, 1);
              gui.GetMainPanelManager()->Toggle(gui.informationMenu, 1);
            });
      // The message box is shown with an empty first argument; unset only hides it.
      shoot("message-box", [&] { gui.ShowMessage("", "The project could not be saved: the disk is full."); },
            [&] { gui.messageBox->visible = false; });
      {
        auto [set, unset] = modal(gui.saveChangesDialog);
        shoot("save-changes", set, unset);
      }
      // The dialogs as their commands open them, filled from the sample
      // content.
      auto fire = [&gui](int id) { gui.OnControlEvent(VLX_GUI_EVENT_BUTTON_CLICKED, id, nullptr); };
      // fire sends a button-clicked event with the given control id through OnControlEvent, the
      // same path a click takes; some unset closures hide a dialog directly instead.
      shoot("preferences", [&] { fire(25); }, [&] { gui.preferencesDialog->visible = false; });
      shoot("lens-database", [&] { fire(48); }, nothing);
      // Two further ids are fired to leave this view.
      shoot("lens-edit", [&] { fire(379); }, [&] {
        fire(368);
        fire(377);
      });
      // Called after the lens dialogs' shots and before the parameters panel is opened for its own
      // shot.
      gui.FillLensTypeCombo();
      shoot("main-parameters-lens", panel(gui.parametersPanel), nothing);
      shoot("processing",
            [&] {
              gui.processingDialog->visible = true;
              // Static control 385 is made visible on top of showing the dialog itself.
              gui.processingDialog->GetControlOfType(385, VLX_GUI_STATIC)->SetVisible(true);
            },
            [&] { gui.processingDialog->visible = false; });
      shoot("colour-editor",
            [&] {
              fire(293);
              // The custom image list is shown with the editor, and unset hides both.
              gui.customImageList->visible = true;
            },
            [&] { gui.colourEditor->visible = gui.customImageList->visible = false; });
      shoot("updates",
            [&] {
              // The list is refreshed and the description of m_versions[1], the 1.1 entry, is
              // shown before the click; at throws if there are fewer than two entries.
              gui.RefreshUpdateVersionsList();
              gui.ShowVersionDescription(&gui.GetApplication()->GetUpdateVersions()->at(1));
              fire(27);
            },
            [&] { gui.updatesDialog->visible = gui.versionDescriptionDialog->visible = false; });
      shoot("information-message", [&] { gui.informationMessage->Add("Project saved.", 10, 0); }, nothing);
    }
  }
  // Runs after the block has destroyed the gui and app, even when Init failed.
  video->Shutdown();
  video->Release();
  DestroyWindow(window);
  return status;
}
