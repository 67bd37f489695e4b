// The seven output-type panels of the generation panel: a first row with
// the save check, the path and its browse button, then size rows 24 pixels
// apart from y 60.
#include <array>

#include "ui/GUICatalogue.h"

namespace {

using K = CatalogueKind;
using L = CatalogueLook;

// One labelled edit row of a panel: the edit's id, the text identifier of the label beside it, and
// the input filter the edit gets.
struct SizeRow {
  int id;
  const char* text;
  int filter;
};

// The capacity covers the five fixed entries plus three per size row for up to six rows; the
// stereoscope panel uses 5 + 3 * 6 = 23 of the 24.
constexpr int kMaxEntries = 6 + 3 * 6;

// The array has a fixed size so that whole panels can be built as constexpr tables; only the first
// count entries are used.
struct PanelTable {
  std::array<CatalogueEntry, kMaxEntries> entries{};
  int count = 0;
};

// saveCheck 0: the panel has none.
constexpr PanelTable MakePanel(int saveCheck, int pathEdit, int browse, std::initializer_list<SizeRow> rows) {
  PanelTable t;
  // Each call writes at count and then bumps it, so entries keep their order of addition and must
  // stay within kMaxEntries.
  auto add = [&t](const CatalogueEntry& e) { t.entries[t.count++] = e; };
  // With saveCheck 0 the panel starts at its path edit, and the first entry is one fewer.
  if (saveCheck)
    add({.id = saveCheck, .kind = K::CheckBox, .rect = {10, 28, 23, 23}});
  add({.id = pathEdit, .kind = K::Edit, .rect = {40, 32, 235, 16}, .param = kFilterNone});
  // A highlight behind the path label and the browse bullet sends clicks on that whole 83-pixel
  // area to the browse button.
  add({.kind = K::Highlight, .rect = {285, 28, 83, 23}, .color = kHighlightNormal, .targetId = browse,
       .targetKind = K::Button});
  add({.kind = K::Static, .text = "gui_generation_path", .rect = {295, 28, 83, 23}});
  add({.id = browse, .kind = K::Button, .rect = {351, 35, 10, 10}, .look = L::Bullet});
  // Size rows start below the first row and step by 24; four rows sit at y 60, 84, 108 and 132.
  int y = 60;
  for (const SizeRow& row : rows) {
    // A full-width row highlight sends clicks anywhere on the row to that row's edit.
    add({.kind = K::Highlight, .rect = {0, y, 370, 23}, .color = kHighlightNormal, .targetId = row.id,
         .targetKind = K::Edit});
    add({.kind = K::Static, .text = row.text, .rect = {40, y, 300, 23}, .format = 4});
    // The edit is 4 pixels lower than its row, which places the 16-pixel box in the middle of the
    // 23-pixel row.
    add({.id = row.id, .kind = K::Edit, .rect = {190, y + 4, 60, 16}, .param = row.filter});
    y += 24;
  }
  return t;
}

constexpr int Dg = kFilterDigits;

constexpr PanelTable kLens = MakePanel(129, 130, 131, {});
constexpr PanelTable kAnaglyph = MakePanel(132, 133, 134, {{336, "gui_width_px", Dg},
                                                           {337, "gui_height_px", Dg},
                                                           {338, "gui_width_mm", Dg},
                                                           {339, "gui_height_mm", Dg}});
// Without a save check or more rows, the GIF panel holds 4 + 2 * 3 = 10 entries.
constexpr PanelTable kGif = MakePanel(0, 135, 136, {{340, "gui_width_px", Dg}, {341, "gui_height_px", Dg}});
constexpr PanelTable kPerspectives = MakePanel(0, 137, 138, {{342, "gui_width_px", Dg},
                                                            {343, "gui_height_px", Dg},
                                                            {344, "gui_width_mm", Dg},
                                                            {345, "gui_height_mm", Dg}});
constexpr PanelTable kDirect = MakePanel(139, 140, 141, {{346, "gui_width_px", Dg},
                                                         {347, "gui_height_px", Dg},
                                                         {348, "gui_width_mm", Dg},
                                                         {349, "gui_height_mm", Dg}});
constexpr PanelTable kCross = MakePanel(142, 143, 144, {{350, "gui_width_px", Dg},
                                                        {351, "gui_height_px", Dg},
                                                        {352, "gui_width_mm", Dg},
                                                        {353, "gui_height_mm", Dg}});
constexpr PanelTable kStereoscope = MakePanel(145, 146, 147, {{354, "gui_width_mm", Dg},
                                                              {355, "gui_height_mm", Dg},
                                                              {356, "gui_stereoscope_length_centers", Dg},
                                                              {357, "gui_image_width_mm", Dg},
                                                              {358, "gui_image_height_mm", Dg},
                                                              {359, "gui_stereoscope_offset_top", kFilterSigned}});

// The span covers only the used prefix, so unused default entries of the array never reach a
// dialog.
constexpr std::span<const CatalogueEntry> Entries(const PanelTable& t) {
  return {t.entries.data(), static_cast<std::size_t>(t.count)};
}

}  // namespace

const CatalogueDialog kCatalogueOutputPanels[7] = {
    {"lens print panel", Entries(kLens)},     {"anaglyph panel", Entries(kAnaglyph)},
    {"GIF panel", Entries(kGif)},             {"perspectives panel", Entries(kPerspectives)},
    {"direct pair panel", Entries(kDirect)},  {"cross pair panel", Entries(kCross)},
    {"stereoscope panel", Entries(kStereoscope)},
};

// Maps each index of kCatalogueOutputPanels to a type number; the two orders differ, for example
// the perspectives panel at index 3 has type 6.
const int kOutputPanelType[7] = {0, 1, 2, 6, 3, 4, 5};
// Each height is 60 plus 24 per size row: the lens panel with none gets 60, the GIF panel 60 + 2 *
// 24 = 108, and the stereoscope panel 60 + 6 * 24 = 204.
const int kOutputPanelHeight[7] = {60, 156, 108, 156, 156, 156, 204};
