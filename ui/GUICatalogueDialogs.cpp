// The dialogs that float over the main window. Every place here follows
// from the dialog's size in the sizes table: dialog buttons are centred or
// paired on the line 20 pixels above the bottom.
#include "ui/GUICatalogue.h"

namespace {

using K = CatalogueKind;
using L = CatalogueLook;

// These sizes are constexpr so that the constexpr helpers and tables below can compute places from
// them. The processing dialog and the information message have zero button sizes, and no helper
// that reads a button size is used for them.
constexpr CatalogueSize kPreferences{600, 400, 150, 40};
constexpr CatalogueSize kColour{600, 400, 150, 40};
constexpr CatalogueSize kProcessing{600, 100, 0, 0};
constexpr CatalogueSize kLens{520, 300, 150, 40};
constexpr CatalogueSize kUpdates{600, 400, 150, 40};
constexpr CatalogueSize kSave{500, 150, 150, 40};
constexpr CatalogueSize kMessage{500, 200, 150, 40};
constexpr CatalogueSize kInformation{450, 75, 0, 0};

// Every modal button gets the dialog-button look and text format 5. Flags pass through, so a
// button can start hidden, as the update buttons do.
constexpr CatalogueEntry DialogButton(int id, const char* text, int x, int y, int w, int h,
                                      std::uint32_t flags = 0) {
  return {.id = id, .kind = K::Button, .text = text, .rect = {x, y, w, h}, .flags = flags, .look = L::DialogButton,
          .format = 5};
}
// A single closing button.
constexpr CatalogueEntry Closing(int id, const char* text, const CatalogueSize& s) {
  // The button is centred across the width and its bottom sits 20 above the dialog's bottom. For
  // the message box (500 x 200, buttons 150 x 40): x = 250 - 75 = 175, y = 200 - 40 - 20 = 140.
  return DialogButton(id, text, s.width / 2 - s.buttonWidth / 2, s.height - s.buttonHeight - 20, s.buttonWidth,
                      s.buttonHeight);
}
// The OK (first) and Cancel (second) of a pair.
constexpr CatalogueEntry PairFirst(int id, const char* text, const CatalogueSize& s) {
  // For preferences (600 wide, buttons 150): x = 300 - 75 - 75 - 20 = 130, so the button spans 130
  // to 280.
  return DialogButton(id, text, s.width / 2 - s.buttonWidth / 2 - s.buttonWidth / 2 - 20,
                      s.height - s.buttonHeight - 20, s.buttonWidth, s.buttonHeight);
}
constexpr CatalogueEntry PairSecond(int id, const char* text, const CatalogueSize& s) {
  // This mirrors PairFirst about the centre. For preferences: x = 300 - 75 + 75 + 20 = 320,
  // spanning 320 to 470, so the pair leaves a 40 gap centred on 300. For the lens dialogs (520
  // wide) the pair is at 90 and 280.
  return DialogButton(id, text, s.width / 2 - s.buttonWidth / 2 + s.buttonWidth / 2 + 20,
                      s.height - s.buttonHeight - 20, s.buttonWidth, s.buttonHeight);
}
// Save-changes buttons divide the width into thirds.
constexpr CatalogueEntry Third(int id, const char* text, int third) {
  // This reads the save-changes size directly, so it suits only that dialog. With integer
  // division, 500 / 3 = 166 and (166 - 150) / 2 = 8, so the buttons start at 8, 174 and 340. The y
  // is 150 - 60 = 90, which matches height - buttonHeight - 20 for 40-high buttons.
  return DialogButton(id, text, (kSave.width / 3 - kSave.buttonWidth) / 2 + third * (kSave.width / 3),
                      kSave.height - 60, kSave.buttonWidth, kSave.buttonHeight);
}
// Format -1 keeps the skin's text format. Colour 0 keeps the skin's text colour.
constexpr CatalogueEntry Text(int id, const char* text, int x, int y, int w, int h, int format = -1,
                              std::uint32_t flags = 0, std::uint32_t color = 0) {
  return {.id = id, .kind = K::Static, .text = text, .rect = {x, y, w, h}, .flags = flags, .format = format,
          .color = color};
}
// Preference check boxes all start at x 30 and are 550 wide, reaching 580 inside the 600-wide
// dialog. Only their y varies.
constexpr CatalogueEntry Check(int id, const char* text, int y) {
  return {.id = id, .kind = K::CheckBox, .text = text, .rect = {30, y, 550, 22}};
}
constexpr CatalogueEntry Radio(int id, int group, const char* text, int x, int y, int w) {
  // The group number goes in param. Radios that share it, such as 556 to 558 in group 8, make one
  // set.
  return {.id = id, .kind = K::Radio, .text = text, .rect = {x, y, w, 22}, .param = group};
}

// The text area spans 20 to 480 across and 20 to 120 down. That leaves a 20 gap above the closing
// button at y 140.
constexpr CatalogueEntry kMessageBox[] = {
    Text(299, nullptr, 20, 20, kMessage.width - 40, kMessage.height - 100, 21, 0, kTextColor),
    Closing(298, "gui_close", kMessage),
};

// The text is 460 wide, the 500-wide dialog less 20 on each side. It sits above the three buttons
// at y 90.
constexpr CatalogueEntry kSaveChanges[] = {
    Text(576, "gui_current_project_not_saved", 20, 20, 460, 50, 21),
    Third(577, "gui_yes", 0),
    Third(578, "gui_no", 1),
    Third(579, "gui_cancel", 2),
};

// The three messages share one place and all start hidden. The progress bar spans 10 to 590,
// keeping a margin of 10 on each side of the 600 width.
constexpr CatalogueEntry kProcessingDialog[] = {
    Text(385, "gui_processing_images_load", 0, 0, 600, 50, 5, kCatHidden),
    Text(386, "gui_processing_images_save", 0, 0, 600, 50, 5, kCatHidden),
    Text(387, "gui_processing_images_generate", 0, 0, 600, 50, 5, kCatHidden),
    {.id = 384, .kind = K::Progress, .rect = {10, 50, 580, 24}, .look = L::ProgressLook, .maximum = 100},
};

constexpr CatalogueEntry kInformationMessage[] = {
    Text(544, nullptr, 0, 0, 450, 75, 21, 0, kTextColor),
    // Shown only for a message that carries an action.
    {.id = 545, .kind = K::Button, .rect = {0, 0, 450, 75}, .flags = kCatHidden, .look = L::NoTexture, .format = 5},
};

constexpr CatalogueEntry kFullScreenHint[] = {
    Text(592, "gui_to_enter_windowed_mode", 0, 0, 400, 30, -1, kCatHidden),
};

// The captions with id 0 are plain labels. Statics 626 and 627 carry literal text because of
// kCatLiteral, not identifiers. The closing button lands at 225, 340, below the four hidden
// buttons at y 240. Button 632 spans 250 to 550.
constexpr CatalogueEntry kUpdatesDialog[] = {
    Text(0, "gui_updates_versions_for_update", 20, 20, 150, 20),
    {.id = 625, .kind = K::List, .rect = {20, 40, 200, 145}},
    Text(0, "gui_updates_version_descriptions", 250, 20, 145, 20),
    Text(626, "Статус", 20, 200, 200, 66, 16, kCatLiteral),
    Text(627, "Статус2", 250, 200, 250, 44, 16, kCatLiteral),
    Closing(624, "gui_close", kUpdates),
    // The four share their places and are shown by the update state.
    DialogButton(628, "gui_updates_do_update", 20, 240, 150, 40, kCatHidden),
    DialogButton(630, "gui_updates_break_download", 20, 240, 150, 40, kCatHidden),
    DialogButton(631, "gui_updates_stop_automatic_timer", 250, 240, 150, 40, kCatHidden),
    DialogButton(632, "gui_updates_dont_show_message_about_this_version", 250, 240, 300, 40, kCatHidden),
};

// Check boxes step 23 down from 20 to 181. The reports radios (group 8) and the updates radios
// (group 11) share rows 250, 273 and 296. They sit in two columns, at x 30 and x 250.
constexpr CatalogueEntry kPreferencesDialog[] = {
    Check(547, "gui_preferences_floating_menu", 20),
    Check(548, "gui_preferences_show_transparent_background", 43),
    Check(549, "gui_preferences_invert_shift_when_scale", 66),
    Check(550, "gui_preferences_add_layer_names_to_replacing_files", 89),
    Check(551, "gui_preferences_set_canvas_by_first_file", 112),
    Check(552, "gui_preferences_antialiasing_enable", 135),
    Check(553, "gui_preferences_use_multimonitor", 158),
    Check(554, "gui_preferences_use_separate_dpi", 181),
    Text(555, "gui_preferences_send_reports_text", 30, 227, 550, 22),
    // 200 wide, not 550: wider ones would lie over the update radios at x
    // 250 and take their clicks.
    Radio(556, 8, "gui_preferences_send_reports_auto_send", 30, 250, 200),
    Radio(557, 8, "gui_preferences_send_reports_ask", 30, 273, 200),
    Radio(558, 8, "gui_preferences_send_reports_dont_send", 30, 296, 200),
    Text(560, "gui_preferences_automatic_updates_text", 250, 227, 550, 22),
    Radio(561, 11, "gui_preferences_automatic_updates_auto", 250, 250, 550),
    Radio(562, 11, "gui_preferences_automatic_updates_ask", 250, 273, 550),
    Radio(563, 11, "gui_preferences_automatic_updates_disabled", 250, 296, 550),
    PairFirst(546, "gui_ok", kPreferences),
    PairSecond(547, "gui_cancel", kPreferences),
};

// The list spans 20 to 320. The three buttons at x 350 step 70 down from 20. The closing button
// lands at 185, 240 in the 520 x 300 dialog.
constexpr CatalogueEntry kLensDatabaseDialog[] = {
    {.id = 381, .kind = K::List, .rect = {20, 20, 300, 200}},
    DialogButton(378, "gui_lenses_add", 350, 20, 150, 40),
    DialogButton(379, "gui_lenses_edit", 350, 90, 150, 40),
    DialogButton(380, "gui_lenses_delete", 350, 160, 150, 40),
    Closing(377, "gui_close", kLens),
};

constexpr CatalogueEntry LensRow(int id, const char* label, int y, int w, int filter) {
  (void)label;
  // The label parameter only names the caption the row belongs to; the cast to void keeps the
  // compiler from warning that it is unused. The edit sits 4 below the row's top, so row 20 gives
  // an edit spanning 24 to 40 inside the row's 20 to 42.
  return {.id = id, .kind = K::Edit, .rect = {250, y + 4, w, 16}, .param = filter};
}

// Caption boxes span 30 to 400 and cross the edits at x 250. The caption test measures the text
// itself, so each caption's text must end before 250, a width of at most 220. Rows step 23 down
// from 20 to 158.
constexpr CatalogueEntry kLensEditDialog[] = {
    Text(0, "gui_lenses_name", 30, 20, 370, 22),
    LensRow(370, "gui_lenses_name", 20, 150, kFilterNone),
    Text(0, "gui_lenses_pitch_size", 30, 43, 370, 22),
    LensRow(371, "gui_lenses_pitch_size", 43, 150, kFilterSigned),
    Text(0, "gui_lenses_view_distance", 30, 66, 370, 22),
    LensRow(372, "gui_lenses_view_distance", 66, 150, kFilterSigned),
    Text(0, "gui_lenses_angle", 30, 89, 370, 22),
    LensRow(373, "gui_lenses_angle", 89, 150, kFilterSigned),
    {.id = 374, .kind = K::CheckBox, .text = "gui_lenses_exact_data", .rect = {30, 112, 370, 22},
     .look = L::SquareCheck},
    Text(0, "gui_lenses_size", 30, 135, 370, 22),
    LensRow(375, "gui_lenses_size", 135, 50, kFilterSigned),
    Text(0, "gui_lenses_height", 30, 158, 370, 22),
    LensRow(376, "gui_lenses_height", 158, 50, kFilterSigned),
    PairFirst(369, "gui_ok", kLens),
    PairSecond(368, "gui_cancel", kLens),
};

constexpr CatalogueEntry ColourRow(int id, const char* label, int y) {
  (void)label;
  // The edit is as tall as its label row and takes no offset. It spans 200 to 240 and takes digits
  // only.
  return {.id = id, .kind = K::Edit, .rect = {200, y, 40, 22}, .param = kFilterDigits};
}

// Slider 613 lies exactly over the hue strip 612, and slider 615 exactly over the saturation
// square 614. The letter labels span 185 to 215, overlapping the edits that start at 200, so their
// text must stay within 15 pixels. The R, G and B rows step 22 from 70; the C, M, Y and K rows
// start again at 156.
constexpr CatalogueEntry kColourEditorDialog[] = {
    Text(0, "gui_custom_pitch_test_images_count", 20, 24, 200, 22),
    Text(610, "Count", 150, 24, 200, 22, -1, kCatLiteral),
    {.id = 611, .kind = K::Slider, .rect = {20, 50, 150, 12}, .maximum = 100, .value = 50},
    {.id = 612, .kind = K::HueStrip, .rect = {560, 49, 24, 256}},
    {.id = 614, .kind = K::SaturationSquare, .rect = {280, 49, 256, 256}},
    {.id = 613, .kind = K::Slider, .rect = {560, 49, 24, 256}, .maximum = 1535},
    {.id = 615, .kind = K::Slider, .rect = {280, 49, 256, 256}, .maximum = 1535},
    Text(0, "R:", 185, 70, 30, 22, -1, kCatLiteral),
    ColourRow(616, "R:", 70),
    Text(0, "G:", 185, 92, 30, 22, -1, kCatLiteral),
    ColourRow(617, "G:", 92),
    Text(0, "B:", 185, 114, 30, 22, -1, kCatLiteral),
    ColourRow(618, "B:", 114),
    Text(0, "C:", 185, 156, 30, 22, -1, kCatLiteral),
    ColourRow(619, "C:", 156),
    Text(0, "M:", 185, 178, 30, 22, -1, kCatLiteral),
    ColourRow(620, "M:", 178),
    Text(0, "Y:", 185, 200, 30, 22, -1, kCatLiteral),
    ColourRow(621, "Y:", 200),
    Text(0, "K:", 185, 222, 30, 22, -1, kCatLiteral),
    ColourRow(622, "K:", 222),
    PairFirst(609, "gui_ok", kColour),
    PairSecond(608, "gui_cancel", kColour),
};

// Items carry ids 528 to 535. Only the last one is flagged literal, so its text is shown as
// written rather than looked up.
constexpr CatalogueMenuItem kRightClickItems[] = {
    {528, "gui_right_click_delete", false},
    {529, "gui_right_click_add_before", false},
    {530, "gui_right_click_add_surfaces_before", false},
    {531, "gui_right_click_add_surfaces_to_begin", false},
    {532, "gui_right_click_add_surfaces_to_end", false},
    {533, "gui_right_click_add_layers_before", false},
    {534, "gui_right_click_standart_aspect", false},
    {535, "Инвертировать порядок ракурсов", true},
};

}  // namespace

// These are the objects the header declares extern for other files. The tables above use the
// constexpr copies instead, because CatalogueSize is a class and these const objects cannot be
// used in constant expressions.
const CatalogueSize kSizePreferences = kPreferences;
const CatalogueSize kSizeColourEditor = kColour;
const CatalogueSize kSizeProcessing = kProcessing;
const CatalogueSize kSizeLensDatabase = kLens;
const CatalogueSize kSizeUpdates = kUpdates;
const CatalogueSize kSizeSaveChanges = kSave;
const CatalogueSize kSizeMessageBox = kMessage;
const CatalogueSize kSizeInformationMessage = kInformation;

// Each span covers its whole array, so adding an entry to a table needs no count to be changed
// here.
const CatalogueDialog kCatalogueMessageBox{"message box", kMessageBox};
const CatalogueDialog kCatalogueSaveChanges{"save-changes dialog", kSaveChanges};
const CatalogueDialog kCatalogueProcessing{"processing dialog", kProcessingDialog};
const CatalogueDialog kCatalogueInformationMessage{"information message", kInformationMessage};
const CatalogueDialog kCatalogueFullScreenHint{"full-screen hint", kFullScreenHint};
const CatalogueDialog kCatalogueUpdates{"updates dialog", kUpdatesDialog};
const CatalogueDialog kCataloguePreferences{"preferences dialog", kPreferencesDialog};
const CatalogueDialog kCatalogueLensDatabase{"lens database dialog", kLensDatabaseDialog};
const CatalogueDialog kCatalogueLensEdit{"lens edit dialog", kLensEditDialog};
const CatalogueDialog kCatalogueColourEditor{"colour editor", kColourEditorDialog};
// The span's length is the number of right-click items.
const std::span<const CatalogueMenuItem> kRightClickMenuItems{kRightClickItems};
