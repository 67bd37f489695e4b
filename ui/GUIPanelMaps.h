// The maps from a value to the control that shows it: what radio-group
// undo elements record, and the header ids of the panels. Any value
// without a control maps to 0.
#pragma once

namespace gui_maps_detail {
inline int Pick(int value, const int* ids, int count) { return value >= 0 && value < count ? ids[value] : 0; }
}  // namespace gui_maps_detail

// LenseOrientation 1 (vario) / 2 (stereo).
inline int MapLenseOrientation(int v) { return v == 1 ? 36 : v == 2 ? 35 : 0; }
inline int MapDepthSetupType(int v) {
  static const int ids[] = {68, 69};
  return gui_maps_detail::Pick(v, ids, 2);
}
inline int MapLenseSetupType(int v) {
  static const int ids[] = {44, 43};
  return gui_maps_detail::Pick(v, ids, 2);
}
inline int MapSurfacesType(int v) {
  static const int ids[] = {71, 72, 73};
  return gui_maps_detail::Pick(v, ids, 3);
}
inline int MapIcmMode(int v) {
  static const int ids[] = {50, 51};
  return gui_maps_detail::Pick(v, ids, 2);
}
inline int MapOutputType(int v) {
  static const int ids[] = {272, 273, 274, 276, 277, 278, 275};
  return gui_maps_detail::Pick(v, ids, 7);
}
inline int MapPrinterOrientation(int v) {
  static const int ids[] = {403, 404};
  return gui_maps_detail::Pick(v, ids, 2);
}
// Work-area preview modes 0..4 and 6..8 (5 has no radio).
inline int MapPreviewMode(int v) {
  static const int ids[] = {97, 98, 99, 100, 101, 0, 102, 103, 104};
  return gui_maps_detail::Pick(v, ids, 9);
}

// The output panels (GUI::outputPanels, in the order of the output-type
// radios) of each output type.
constexpr int kPanelOfType[7] = {0, 1, 2, 4, 5, 6, 3};
// The save boxes of the lens print, anaglyph, direct pair, cross pair and
// stereoscope panels: box, its path edit, the panel, the project's save-flag
// entry.
struct OutputSaveRow {
  int box, edit, panel, flag;
};
constexpr OutputSaveRow kSaveRows[] = {{129, 130, 0, 1}, {132, 133, 1, 2}, {139, 140, 4, 3}, {142, 143, 5, 4},
                                       {145, 146, 6, 5}};
// The path edits of the output panels: edit, panel, the project's output
// name entry. The pitch-test panel's box 294 and path 295 use entry 0.
struct OutputPathRow {
  int edit, panel, name;
};
constexpr OutputPathRow kPathRows[] = {{130, 0, 1}, {133, 1, 2}, {135, 2, 3}, {137, 3, 4},
                                       {140, 4, 5}, {143, 5, 6}, {146, 6, 7}};
