// For the GUI tests: an application stand-in that loads effects and the GUI
// texture from the enciphered assets the build put beside the program (or
// a blank texture, or none), a language table whose texts name their
// identifiers, and a GUI built on a real device on llvmpipe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/VlxStringTable.h"
#include "model/ConvertInfo.h"
#include "render/RenderTestSupport.h"
#include "render/VlxTexture.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUICatalogue.h"

namespace gui_test {

// Every identifier's text is "T:" + the identifier, so a test can tell
// which identifier a control was given.
inline std::string ExpectedText(const char* identifier) { return std::string("T:") + identifier; }

class TestStrings {
 public:
  // The table sizes its texts at the first SetText: every identifier is
  // added before any text.
  TestStrings() {
    const int language = m_table.AddLanguage("Test");
    std::vector<const char*> ids = {"gui_resolution_cross",       "gui_pitch_test_type_normal",
                                    "gui_pitch_test_type_exact",  "gui_pitch_test_type_custom",
                                    "message_error_loading_gui_texture", "message_text_error"};
    // Texts the panels show in messages, notices and the updates dialog.
    for (const char* id : {"message_generation_aborted", "message_error_lense_size_out_of_range",
                           "message_error_value_out_of_range", "message_error_path_too_long",
                           "gui_lense_lense_db_not_all_edits_filled", "gui_lense_db_lense_already_exist",
                           "gui_preferences_need_restart_warning", "gui_updates_updates_is_disabled",
                           "gui_updates_connection_to_server", "gui_updates_error_connection_to_server",
                           "gui_updates_no_versions_for_update", "gui_updates_is_current_version",
                           "gui_updates_ready_to_update", "gui_updates_cant_direct_update", "gui_updates_need_restart",
                           "gui_updates_current_version_in_listbox", "gui_updates_update_process_will_start_after",
                           "gui_updates_update_process_to_version", "gui_updates_updates_wait_after_change_preferences",
                           "gui_print_recomendations_cant_print_nonsquare_pixels", "gui_print_recomendations_small_paper",
                           "gui_print_recomendations_need_with_frame", "gui_print_recomendations_recomend_with_frame",
                           "gui_print_recomendations_small_resolution", "gui_print_recomendations_need_portrait",
                           "gui_print_recomendations_need_landscape", "gui_print_auto_convert_cmyk_to_rgb"})
      ids.push_back(id);
    for (const CatalogueDialog* d : AllTables())
      for (const CatalogueEntry& e : d->entries)
        if (e.text && !(e.flags & kCatLiteral)) ids.push_back(e.text);
    for (const char* id : ids) m_table.AddIdentifier(id);
    for (const char* id : ids) m_table.SetText(language, m_table.AddIdentifier(id), ExpectedText(id).c_str());
    m_table.SelectLanguage("Test");
  }

  static std::vector<const CatalogueDialog*> AllTables() {
    std::vector<const CatalogueDialog*> all = {
        &kCatalogueTopBar,         &kCatalogueBottomBar,      &kCatalogueProjectMenu,   &kCatalogueInformationMenu,
        &kCatalogueParametersPanel, &kCatalogueImagesPanel,   &kCatalogueGenerationPanel, &kCataloguePrintPanel,
        &kCataloguePitchTestPanel, &kCatalogueMessageBox,     &kCatalogueSaveChanges,   &kCatalogueProcessing,
        &kCatalogueInformationMessage, &kCatalogueFullScreenHint, &kCatalogueUpdates,   &kCataloguePreferences,
        &kCatalogueLensDatabase,   &kCatalogueLensEdit,       &kCatalogueColourEditor};
    for (const CatalogueDialog& d : kCatalogueOutputPanels) all.push_back(&d);
    return all;
  }

 private:
  VlxStringTable m_table;
};

enum class TextureSource { Blank, Asset, None };

class TestApplication : public GUIApplication {
 public:
  TestApplication(VlxBaseVideoManager* video, TextureSource source) : m_video(video), m_source(source), model(nullptr, video) {}

  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    *out = render_test::LoadEffectAsset(m_video, file);
    return *out != nullptr;
  }
  int LoadEncryptedTexture(const char*, _VlxTexture** out) override {
    *out = nullptr;
    if (m_source == TextureSource::None) return 0;
    if (m_source == TextureSource::Blank)
      return m_video->CreateTexture(256, 512, 1, VLX_FMT_A8R8G8B8, out, 0) == 0 && *out;
    const std::string bytes = render_test::ReadEncipheredAsset(GUI::kTextureFile);
    if (bytes.empty()) return 0;
    return m_video->CreateTextureFromFileInMemoryEx(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 1,
                                                    0, VLX_FMT_A8R8G8B8, out) == 0 &&
           *out;
  }
  ConvertInfo* GetConvertInfo() override { return &model; }
  int GetUseSeparateDPI() override { return separateDpi; }
  int GetAnagliphType() override { return anaglyphType; }
  void RequestQuit() override {}

  int separateDpi = 0;
  int anaglyphType = 0;

 private:
  VlxBaseVideoManager* m_video;
  TextureSource m_source;

 public:
  ConvertInfo model;
};

// A device of width x height, the strings, and a GUI (not yet Init).
class GUIFixture : public ::testing::Test {
 protected:
  void MakeGUI(TextureSource source = TextureSource::Blank, int separateDpi = 0) {
    video = render_test::MakeVideo(width, height);
    ASSERT_NE(video, nullptr);
    app = std::make_unique<TestApplication>(video, source);
    app->separateDpi = separateDpi;
    gui = std::make_unique<GUI>(app.get(), video, nullptr);
  }
  void TearDown() override {
    gui.reset();
    app.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  std::uint32_t width = 1024;
  std::uint32_t height = 768;
  TestStrings strings;
  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<TestApplication> app;
  std::unique_ptr<GUI> gui;
};

}  // namespace gui_test
