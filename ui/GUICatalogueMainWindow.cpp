// The panels and bars along the left edge of the main window.
#include "ui/GUICatalogue.h"

namespace {

using K = CatalogueKind;
using L = CatalogueLook;

// A row's highlight behind its label.
constexpr CatalogueEntry Row(int y, int h, int targetId = 0, K targetKind = K::Edit, std::uint32_t flags = 0) {
  // The highlight is full width (0 to 370) and uses the normal colour. Example: Row(46, 22, 34)
  // covers 0..370 by 46..68 and sends clicks to edit 34. The target kind defaults to Edit, since
  // most rows front an edit box. Flags pass through so the separate-resolution and shifted rows
  // keep them.
  return {.kind = K::Highlight, .rect = {0, y, 370, h}, .flags = flags, .color = kHighlightNormal,
          .targetId = targetId, .targetKind = targetKind};
}
// A label has id 0, so it is found by table position, not by id. Note the argument order, flags
// before format: Label("gui_layers", 77, 47, 60, 22, 0, 5) sets flags 0 and format 5. Most labels
// are 370 wide from their x, running past the panel's edge. The caption test checks the measured
// text, not the box, against the dialog's width and the next control.
constexpr CatalogueEntry Label(const char* text, int x, int y, int w, int h, std::uint32_t flags = 0, int format = -1) {
  return {.kind = K::Static, .text = text, .rect = {x, y, w, h}, .flags = flags, .format = format};
}
constexpr CatalogueEntry Bullet(int id, int x, int y, std::uint32_t flags = 0) {
  // Bullets sit 7 below their row's top. For example, row 109 gives 116, putting the 10 x 10 mark
  // at 116..126 inside the row's 109..131. Rows 34, 72, 298 and 450 give 41, 79, 305 and 457.
  return {.id = id, .kind = K::Button, .rect = {x, y, 10, 10}, .flags = flags, .look = L::Bullet};
}
constexpr CatalogueEntry SectionMark(int y, int size) {
  // The mark is a square of the row's height, 22 or 23, at x 0. It is cut from the GUI texture
  // rectangle 130, 5 to 154, 29, a 24 x 24 source.
  return {.kind = K::StaticTexture, .rect = {0, y, size, size}, .look = L::SectionMark, .texture = {130, 5, 154, 29}};
}
constexpr CatalogueEntry Edit(int id, int x, int y, int w, int filter, std::uint32_t flags = 0) {
  // Edits are 16 high and placed 4 below their row's top. For example, row 46 gives y 50, and row
  // 130 gives y 134.
  return {.id = id, .kind = K::Edit, .rect = {x, y, w, 16}, .param = filter, .flags = flags};
}
constexpr CatalogueEntry Radio(int id, int group, const char* text, int x, int y, int w, int h, std::uint32_t flags = 0) {
  // Radios that share a group number make one set. Parameters-panel examples are 50 and 51 in
  // group 10, and 35 and 36 in group 1.
  return {.id = id, .kind = K::Radio, .text = text, .rect = {x, y, w, h}, .param = group, .flags = flags};
}
constexpr CatalogueEntry Check(int id, const char* text, int x, int y, int w, int h, L look, std::uint32_t flags = 0) {
  // A null text leaves the box's caption empty, so the row's label is a separate static beside it.
  // The look is always given, because these check boxes use three different looks.
  return {.id = id, .kind = K::CheckBox, .text = text, .rect = {x, y, w, h}, .flags = flags, .look = look};
}
constexpr CatalogueEntry Colour(std::uint32_t color, int x, int y, int w, int h, std::uint32_t flags = 0) {
  // This is a plain coloured strip with no id or target. The panels use it for list-header
  // backgrounds and the top bar uses it for separators.
  return {.kind = K::StaticColor, .rect = {x, y, w, h}, .flags = flags, .color = color};
}
constexpr CatalogueEntry Swatch(int id, int x, int y, L look) {
  // Each swatch is a 29 x 25 button. The three swatches of a radio share one place and differ only
  // in look: 112 to 114 at 110, 190 and 300 to 302 at 130, 94.
  return {.id = id, .kind = K::Button, .rect = {x, y, 29, 25}, .look = look};
}
// A highlight of a bullet row, ahead of its label and button.
constexpr CatalogueEntry BulletRow(int x, int y, int w, int h, int targetId) {
  // Unlike Row, this highlight has its own x and width and sends clicks to a button. Example:
  // BulletRow(230, 34, 138, 23, 401) covers 230..368, which takes in the bullet at 355.
  return {.kind = K::Highlight, .rect = {x, y, w, h}, .color = kHighlightNormal, .targetId = targetId,
          .targetKind = K::Button};
}

// Most entries are kCatPlaced, so their rectangles give only sizes and the test does not compare
// them with the built ones. The two highlights send clicks to header check boxes 1 and 2. Check
// box 1 and the project label are placed by their table values; check box 2 and the information
// label are not. Static 520 has a zero-size box and format 10.
constexpr CatalogueEntry kTopBar[] = {
    {.id = 320, .kind = K::StaticTexture, .rect = {370, 0, 10, 10}, .flags = kCatPlaced, .texture = {110, 5, 122, 17}},
    // The project and information header highlights (GUI fields).
    {.kind = K::Highlight, .rect = {0, 0, 370, 22}, .flags = kCatPlaced, .color = kHighlightNormal, .targetId = 1,
     .targetKind = K::CheckBox},
    {.kind = K::Highlight, .rect = {0, 0, 370, 22}, .flags = kCatPlaced, .color = kHighlightNormal, .targetId = 2,
     .targetKind = K::CheckBox},
    {.id = 3, .kind = K::Button, .text = "gui_parameters", .rect = {0, 0, 370, 28}, .flags = kCatPlaced,
     .look = L::PanelHeader},
    {.id = 4, .kind = K::Button, .text = "gui_images_control", .rect = {0, 0, 370, 28}, .flags = kCatPlaced,
     .look = L::PanelHeader},
    {.id = 5, .kind = K::Button, .text = "gui_generation", .rect = {0, 0, 370, 28}, .flags = kCatPlaced,
     .look = L::PanelHeader},
    {.id = 6, .kind = K::Button, .text = "gui_print", .rect = {0, 0, 370, 28}, .flags = kCatPlaced,
     .look = L::PanelHeader},
    {.id = 520, .kind = K::Static, .rect = {0, 0, 0, 0}, .flags = kCatPlaced, .format = 10},
    Label("gui_project", 6, 0, 370, 22),
    Check(1, nullptr, 355, 7, 365, 10, L::HeaderCheck),
    {.id = 26, .kind = K::Static, .text = "gui_information", .rect = {6, 0, 370, 22}, .flags = kCatPlaced},
    Check(2, nullptr, 355, 7, 365, 10, L::HeaderCheck, kCatPlaced),
    // Separators: three between the panels, one under the project menu.
    Colour(0xFF350808u, 0, 0, 370, 13, kCatPlaced),
    Colour(0xFF350808u, 0, 0, 370, 13, kCatPlaced),
    Colour(0xFF350808u, 0, 0, 370, 13, kCatPlaced),
    Colour(0xFF000000u, 0, 0, 370, 1, kCatPlaced),
};

constexpr CatalogueEntry kBottomBar[] = {
    {.id = 321, .kind = K::StaticTexture, .rect = {0, 0, 10, 10}, .flags = kCatPlaced, .texture = {160, 3, 170, 27}},
    {.id = 322, .kind = K::Static, .text = "app_copyright", .rect = {0, 0, 10, 10}, .flags = kCatPlaced, .format = 6,
     .color = 0xFF000000u},
};

// A menu row: highlight and button; the project menu adds the shortcut.
constexpr CatalogueEntry MenuHighlight(int y) {
  // A menu highlight has no target. Clicks on it reach the button of its row by position only.
  return {.kind = K::Highlight, .rect = {0, y, 370, 22}, .color = kHighlightNormal};
}
constexpr CatalogueEntry MenuButton(int id, const char* text, int y) {
  // The button's text starts at 45, leaving room for the section mark column. The 370 width runs
  // to 415, past the bar's 370.
  return {.id = id, .kind = K::Button, .text = text, .rect = {45, y, 370, 22}, .look = L::MenuRow};
}
constexpr CatalogueEntry Shortcut(const char* text, int y) {
  // The box ends at 365. Format 6 includes bit 2, which the caption test treats as centred or
  // right-aligned, so it skips these shortcuts when checking fit.
  return {.kind = K::Static, .text = text, .rect = {0, y, 365, 22}, .flags = kCatLiteral, .format = 6};
}

// Rows step 23 down from 1. Each row is a highlight, then its button, then its shortcut, all at
// the same y.
constexpr CatalogueEntry kProjectMenu[] = {
    MenuHighlight(1),  MenuButton(16, "gui_project_create", 1),   Shortcut("Ctrl+N", 1),
    MenuHighlight(24), MenuButton(17, "gui_project_load", 24),    Shortcut("Ctrl+O", 24),
    MenuHighlight(47), MenuButton(18, "gui_project_save", 47),    Shortcut("Ctrl+S", 47),
    MenuHighlight(70), MenuButton(19, "gui_project_save_as", 70), Shortcut("Ctrl+Shift+S", 70),
};

// This uses the same 23 step as the project menu but has no shortcuts. The ids run 23, 25, 27 and
// 22 from top to bottom, so they do not follow row order.
constexpr CatalogueEntry kInformationMenu[] = {
    MenuHighlight(1),  MenuButton(23, "gui_help", 1),         MenuHighlight(24), MenuButton(25, "gui_preferences", 24),
    MenuHighlight(47), MenuButton(27, "gui_updates", 47),     MenuHighlight(70), MenuButton(22, "gui_about", 70),
};

// The shifted entries start at y 69, the row that the kCatSeparateDpi resolution entries take.
// With separate resolutions, that row appears and everything below it moves down by D.
constexpr std::uint32_t D = kCatShiftD;

// Rows are 23 apart. Each label starts at 45, and its edit or combo starts at 190. The caption
// test therefore allows a label at most 145 pixels of text, and the lock labels at 290 must stay
// clear of nothing beyond. On row 69 the colour-mode label shares its row with radios at 190 and
// 260.
constexpr CatalogueEntry kParametersPanel[] = {
    Row(0, 22),
    Label("gui_width_mm", 45, 0, 370, 22),
    {.id = 32, .kind = K::Combo, .rect = {190, 4, 60, 16}},
    Check(41, nullptr, 260, 0, 21, 21, L::SquareCheck),
    Label("gui_lock", 290, 0, 370, 22),
    Row(23, 22),
    Label("gui_height_mm", 45, 23, 370, 22),
    {.id = 33, .kind = K::Combo, .rect = {190, 27, 60, 16}},
    Check(42, nullptr, 260, 23, 21, 21, L::SquareCheck),
    Label("gui_lock", 290, 23, 370, 22),
    // The label names the resolution across the lens with separate
    // resolutions (GUI::Init picks the text).
    Row(46, 22, 34),
    Label("gui_resolution", 45, 46, 370, 22),
    Edit(34, 190, 50, 60, kFilterDigits),
    Row(69, 22, 52, K::Edit, kCatSeparateDpi),
    Label("gui_resolution_along", 45, 69, 370, 22, kCatSeparateDpi),
    Edit(52, 190, 73, 60, kFilterDigits, kCatSeparateDpi),
    Label("gui_generation_icm_type_text", 45, 69, 370, 22, D),
    Radio(50, 10, "gui_generation_icm_type_rgb", 190, 69, 60, 21, D),
    Radio(51, 10, "gui_generation_icm_type_cmyk", 260, 69, 70, 21, D),
    Label("gui_lense_setup_type", 45, 89, 370, 22, D),
    Radio(43, 6, "gui_lense_setup_type_auto", 65, 109, 200, 21, D),
    {.kind = K::Highlight, .rect = {230, 109, 138, 22}, .flags = D, .color = kHighlightNormal, .targetId = 48,
     .targetKind = K::Button},
    Label("gui_lenses_setup", 240, 109, 138, 22, D),
    Bullet(48, 351, 116, D),
    Radio(44, 6, "gui_lense_setup_type_manual", 65, 129, 200, 21, D),
    Row(152, 22, 0, K::Edit, D),
    Label("gui_lense_type", 45, 152, 370, 22, D),
    {.id = 45, .kind = K::Combo, .rect = {190, 156, 160, 16}, .flags = D},
    Row(175, 22, 46, K::Edit, D),
    Label("gui_view_distance", 45, 175, 370, 22, D),
    Edit(46, 190, 179, 60, kFilterDigits, D),
    Row(198, 22, 47, K::Edit, D),
    Label("gui_view_angle", 45, 198, 370, 22, D),
    Edit(47, 190, 202, 60, kFilterDigits, D),
    Row(221, 22, 39, K::Edit, D),
    Label("gui_lense", 45, 221, 370, 22, D),
    Edit(39, 190, 225, 60, kFilterSigned, D),
    Label("gui_lense_orientation", 45, 241, 370, 22, D),
    Radio(35, 1, "gui_lense_orientation_stereo", 65, 261, 200, 21, D),
    Radio(36, 1, "gui_lense_orientation_vario", 65, 281, 200, 21, D),
    Row(304, 22, 37, K::Edit, D),
    Label("gui_pitch_test_x", 45, 304, 370, 22, D),
    Edit(37, 190, 308, 60, kFilterDigits, D),
    Row(327, 22, 38, K::Edit, D),
    Label("gui_pitch_test_y", 45, 327, 370, 22, D),
    Edit(38, 190, 331, 60, kFilterDigits, D),
    Row(350, 22, 40, K::CheckBox, D),
    Label("gui_show_pitch_test_window", 45, 350, 370, 22, D),
    Check(40, nullptr, 355, 357, 365, 10, L::HeaderCheck, D),
    SectionMark(350, 22),
};

// Radio 99 is only 85 wide, so it ends at 110, where its swatches begin. Radio 71 ends at 185
// across the row of check box 115 at 110. The surface-type radios 71, 73 and 72 start disabled,
// with 71 checked. Static 76 sits just above slider 66. Height-map label 74 and edit 75 start
// hidden.
constexpr CatalogueEntry kImagesPanel[] = {
    MenuHighlight(1),
    MenuButton(64, "gui_add_layers", 1),
    MenuHighlight(24),
    MenuButton(65, "gui_add_surfaces", 24),
    {.id = 67, .kind = K::Static, .text = "gui_depth_setup", .rect = {10, 70, 150, 22}},
    Radio(68, 2, "gui_depth_manual", 25, 90, 200, 22),
    Radio(69, 2, "gui_depth_auto", 25, 110, 200, 22),
    {.id = 96, .kind = K::Static, .text = "gui_preview_method", .rect = {10, 130, 160, 22}},
    Radio(97, 3, "gui_preview_method_off", 25, 150, 160, 22),
    Radio(98, 3, "gui_preview_method_layers_move", 25, 170, 160, 22),
    Radio(99, 3, "gui_preview_method_anagliph", 25, 190, 85, 22),
    Swatch(112, 110, 190, L::Swatch0),
    Swatch(113, 110, 190, L::Swatch1),
    Swatch(114, 110, 190, L::Swatch2),
    Radio(100, 3, "gui_preview_method_view_parallel", 25, 210, 160, 22),
    Radio(101, 3, "gui_preview_method_view_cross", 25, 230, 160, 22),
    Radio(102, 3, "gui_preview_method_3d", 25, 250, 160, 22),
    Radio(103, 3, "gui_preview_method_nvidia_glasses", 25, 270, 160, 22),
    Radio(104, 3, "gui_preview_method_multi_monitor", 25, 290, 160, 22),
    {.id = 70, .kind = K::Static, .text = "gui_surfaces_type", .rect = {10, 310, 160, 22}},
    // Set for no selected layer: disabled, 71 checked.
    Radio(71, 5, "gui_surfaces_type_normal", 25, 332, 160, 22, kCatDisabled | kCatChecked),
    {.id = 115, .kind = K::CheckBox, .rect = {110, 332, 29, 25}, .flags = kCatDisabled, .look = L::SwatchCheck},
    Radio(73, 5, "gui_surfaces_type_replacing", 25, 354, 160, 22, kCatDisabled),
    Radio(72, 5, "gui_surfaces_type_height_map", 25, 376, 160, 22, kCatDisabled),
    Colour(kListBackground, 77, 47, 70, 22),
    Label("gui_layers", 77, 47, 60, 22, 0, 5),
    {.kind = K::StaticTexture, .rect = {134, 54, 10, 10}, .texture = {0, 125, 25, 150}},
    Colour(kListBackground, 0, 440, 147, 22),
    Label("gui_surfaces", 15, 440, 137, 22, 0, 4),
    {.kind = K::StaticTexture, .rect = {134, 447, 10, 10}, .texture = {0, 125, 25, 150}},
    {.id = 74, .kind = K::Static, .text = "gui_height_map_edit_text", .rect = {35, 410, 120, 22}, .flags = kCatHidden},
    Edit(75, 155, 414, 60, kFilterNumber, kCatHidden),
    {.id = 76, .kind = K::Static, .rect = {20, 465, 110, 22}, .flags = kCatHidden},
    {.id = 66, .kind = K::Slider, .rect = {20, 490, 110, 12}, .param = 0, .maximum = 100, .value = 50},
};

// The output radios, group 4, step 23 from 71 to 209, and 272 starts checked. Radio 273 is 90 wide
// and ends at 130, where swatches 300 to 302 begin. On row 450, highlight 258 sends clicks to
// bullet 256 on the right. The abort button 260 and its highlight 261 start hidden on the left.
constexpr CatalogueEntry kGenerationPanel[] = {
    Label("gui_generation_params_text", 20, 0, 150, 30),
    Check(581, "gui_generation_params_open_when_generate", 40, 25, 300, 21, L::Default),
    Label("gui_generation_type_text", 20, 48, 150, 23),
    Radio(272, 4, "gui_generation_type_for_lense", 40, 71, 200, 24, kCatChecked),
    Radio(273, 4, "gui_generation_type_anagliph", 40, 94, 90, 24),
    Swatch(300, 130, 94, L::Swatch0),
    Swatch(301, 130, 94, L::Swatch1),
    Swatch(302, 130, 94, L::Swatch2),
    Radio(274, 4, "gui_generation_type_gif", 40, 117, 200, 24),
    Radio(275, 4, "gui_generation_type_perspectives", 40, 140, 200, 24),
    Radio(276, 4, "gui_generation_type_view_direct", 40, 163, 200, 24),
    Radio(277, 4, "gui_generation_type_view_cross", 40, 186, 200, 24),
    Radio(278, 4, "gui_generation_type_stereoscope", 40, 209, 200, 24),
    Colour(kListBackground, 0, 240, 370, 23),
    Label("gui_save_result_as", 45, 240, 370, 23),
    SectionMark(240, 23),
    {.id = 258, .kind = K::Highlight, .rect = {230, 450, 138, 23}, .color = kHighlightNormal, .targetId = 256,
     .targetKind = K::Button},
    {.id = 257, .kind = K::Static, .text = "gui_generate", .rect = {240, 450, 138, 23}},
    Bullet(256, 351, 457),
    {.id = 261, .kind = K::Highlight, .rect = {0, 450, 138, 23}, .flags = kCatHidden, .color = kHighlightNormal,
     .targetId = 260, .targetKind = K::Button},
    {.id = 260, .kind = K::Button, .text = "gui_abort", .rect = {0, 450, 138, 23}, .flags = kCatHidden,
     .look = L::NoTexture, .format = 5},
    {.id = 259, .kind = K::Progress, .rect = {50, 490, 270, 24}, .look = L::ProgressLook, .maximum = 100},
};

// Rows step 24 from 10 to 298. Bullets 401 and 519 share their ids with the statics beside them;
// the highlight's Button target kind picks the bullet from each pair. Static 407 lies over combo
// 406 in the same rectangle. The disabled count edits span 200 to 240, ending before their check
// boxes at 250. Static 412 spans 310 to 365, and the print panel test measures the count text in
// it with two-digit numbers.
constexpr CatalogueEntry kPrintPanel[] = {
    Row(10, 23, 0, K::Combo),
    Label("gui_print_printer_name", 40, 10, 370, 23),
    {.id = 400, .kind = K::Combo, .rect = {150, 14, 220, 16}, .format = 4},
    BulletRow(230, 34, 138, 23, 401),
    {.id = 401, .kind = K::Static, .text = "gui_print_printer_setup", .rect = {240, 34, 110, 23}, .format = 4},
    Bullet(401, 355, 41, kCatNoPressShift | kCatOffsetText230),
    Label("gui_print_printer_orientation", 40, 58, 370, 23),
    Radio(403, 7, "gui_print_printer_orientation_vertical", 65, 82, 200, 21),
    Radio(404, 7, "gui_print_printer_orientation_horizontal", 65, 106, 200, 21),
    Row(130, 23, 405),
    Label("gui_print_printer_number_copyes", 40, 130, 370, 23),
    Edit(405, 150, 134, 60, kFilterDigits),
    Row(154, 23, 0, K::Combo),
    Label("gui_print_type", 40, 154, 370, 23),
    {.id = 406, .kind = K::Combo, .rect = {150, 158, 220, 16}},
    {.id = 407, .kind = K::Static, .text = "gui_print_type_no_images", .rect = {150, 158, 220, 16}, .format = 5,
     .color = 0xFF000000u},
    Row(178, 23),
    {.id = 515, .kind = K::Static, .text = "gui_print_center_x", .rect = {40, 178, 370, 23}, .format = 4},
    Check(516, nullptr, 250, 178, 100, 21, L::SquareCheck),
    Row(202, 23),
    {.id = 517, .kind = K::Static, .text = "gui_print_center_y", .rect = {40, 202, 370, 23}},
    Check(518, nullptr, 250, 202, 100, 21, L::SquareCheck),
    Row(226, 23),
    {.id = 413, .kind = K::Static, .text = "gui_print_multiple_x", .rect = {40, 226, 370, 23}},
    Check(414, "gui_print_multiple_full", 250, 226, 100, 21, L::SquareCheck),
    Edit(415, 200, 230, 40, kFilterDigits, kCatDisabled),
    Row(250, 23),
    {.id = 512, .kind = K::Static, .text = "gui_print_multiple_y", .rect = {40, 250, 370, 23}},
    Check(513, "gui_print_multiple_full", 250, 250, 100, 21, L::SquareCheck),
    Edit(514, 200, 254, 40, kFilterDigits, kCatDisabled),
    {.id = 408, .kind = K::Highlight, .rect = {0, 274, 370, 23}, .color = kHighlightNormal},
    {.id = 409, .kind = K::Static, .text = "gui_print_selectable_print", .rect = {40, 274, 370, 23}},
    Check(410, nullptr, 150, 274, 21, 21, L::SquareCheck),
    // The image count stands right of the slider, not over it.
    {.id = 411, .kind = K::Slider, .rect = {205, 279, 100, 12}},
    {.id = 412, .kind = K::Static, .rect = {310, 274, 55, 23}, .format = 6},
    BulletRow(230, 298, 138, 23, 519),
    {.id = 519, .kind = K::Static, .text = "gui_print_do_print", .rect = {240, 298, 110, 23}, .format = 4},
    Bullet(519, 355, 305, kCatNoPressShift | kCatOffsetText230),
    {.id = 521, .kind = K::Static, .text = "gui_print_recomendations", .rect = {20, 346, 330, 23}},
    {.id = 522, .kind = K::Static, .rect = {20, 370, 330, 300}, .format = 16},
};

// Labels start at 75 and edits at 190, so a caption may take at most 115 pixels. The row-72
// highlight is only 275 wide, ending before the bullet row that starts at 283 and reaches 370.
// Static 292 and bullet 293 start disabled. On row 120, path edit 295 spans 40 to 275, just short
// of that same bullet row.
constexpr CatalogueEntry kPitchTestPanel[] = {
    Row(0, 23, 288),
    Label("gui_step_of_change", 75, 0, 370, 23),
    Edit(288, 190, 4, 60, kFilterSigned),
    Row(24, 23, 289),
    Label("gui_width_of_strip", 75, 24, 370, 23),
    Edit(289, 190, 28, 60, kFilterDigits),
    Row(48, 23, 290),
    Label("gui_interval_between_strips", 75, 48, 370, 23),
    Edit(290, 190, 52, 60, kFilterDigits),
    {.kind = K::Highlight, .rect = {0, 72, 275, 23}, .color = kHighlightNormal},
    Label("gui_pitch_test_type", 75, 72, 370, 23),
    {.id = 291, .kind = K::Combo, .rect = {190, 76, 76, 16}},
    BulletRow(283, 72, 87, 23, 293),
    {.id = 292, .kind = K::Static, .text = "gui_pitch_test_type_setup", .rect = {293, 72, 87, 23},
     .flags = kCatDisabled},
    Bullet(293, 353, 79, kCatDisabled),
    Colour(kListBackground, 0, 96, 370, 23),
    Label("gui_save_result_as", 75, 96, 370, 23),
    SectionMark(96, 23),
    Check(294, nullptr, 10, 120, 23, 23, L::Default),
    Edit(295, 40, 124, 235, kFilterNone),
    BulletRow(283, 120, 87, 23, 296),
    Label("gui_generation_path", 293, 120, 87, 23),
    Bullet(296, 353, 127),
    BulletRow(230, 144, 138, 23, 297),
    Label("gui_generate", 240, 144, 138, 23),
    Bullet(297, 351, 151),
};

}  // namespace

// Each span covers its whole table. Table order is the order the catalogue test walks the entries
// against the built dialog.
const CatalogueDialog kCatalogueTopBar{"top bar", kTopBar};
const CatalogueDialog kCatalogueBottomBar{"bottom bar", kBottomBar};
const CatalogueDialog kCatalogueProjectMenu{"project menu", kProjectMenu};
const CatalogueDialog kCatalogueInformationMenu{"information menu", kInformationMenu};
const CatalogueDialog kCatalogueParametersPanel{"parameters panel", kParametersPanel};
const CatalogueDialog kCatalogueImagesPanel{"images panel", kImagesPanel};
const CatalogueDialog kCatalogueGenerationPanel{"generation panel", kGenerationPanel};
const CatalogueDialog kCataloguePrintPanel{"print panel", kPrintPanel};
// This is the last main-window table. Its entries run from y 0 to the generate row at 144.
const CatalogueDialog kCataloguePitchTestPanel{"pitch-test panel", kPitchTestPanel};
