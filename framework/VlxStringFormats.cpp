/*
 * Pairs each language text that the program fills in with printf with the argument letters the
 * program passes. A checker walks a format text and compares its conversions, in order, with those
 * letters. The string table looks up every loaded identifier in this list and refuses a file whose
 * text fails the check.
 */
#include "framework/VlxStringFormats.h"

#include <cstring>
#include <iterator>

namespace {

// Letters are in argument order: "sd" is a text then an int, and "" allows no conversion at all.
const VlxStringFormat kFormats[] = {
    {"message_error_initializing_video_system", "d"},
    {"message_error_no_need_video_memory", "d"},
    {"message_error_cannon_get_video_shaders_information", ""},
    {"message_error_no_vs_11", ""},
    {"message_error_no_ps_14", ""},
    {"message_error_unknown_process_error", "d"},
    {"message_error_print_error", "sd"},
    {"message_error_update_downloaded_file_unusable", "s"},
    {"message_error_cannot_create_file", "sd"},
    {"message_error_cannot_write_used_file", "s"},
    {"message_warning_load_skipped_records", "sd"},
    {"gui_updates_new_version_available_automatic_will_start_after_time", "s"},
    {"gui_updates_new_version_available", "s"},
    {"gui_updates_update_process_will_start_after", "sd"},
    {"gui_updates_update_process_to_version", "sd"},
    {"gui_print_recomendations_small_resolution", "dd"},
    {"gui_print_recomendations_multiple_format", "s"},
    {"gui_print_queue", "d"},
    {"gui_print_selectable_text_format", "dd"},
    {"gui_print_do_print_with_number", "d"},
    {"gui_information_sended_to_print", "d"},
    {"message_error_out_of_memory", "d"},
    {"message_error_out_of_disk_space", ""},
    {"message_error_cannot_open_file", "sd"},
    {"message_error_load_not_orvalen_project", "s"},
    {"message_error_load_old_file_format", "s"},
    {"message_error_load_new_unknown_file_format", "s"},
    {"message_error_load_bad_file", "s"},
    {"message_error_loading_texture", "s"},
    {"message_error_path_too_long", "s"},
    {"message_replace_file", "ss"},
    {"message_replace_files", "dss"},
    {"message_error_save_value_not_finite", "s"},
    {"message_error_value_out_of_range", "ss"},
    {"message_error_loading_texture_effects_not_supported", "s"},
    {"message_error_creating_texture", "d"},
    {"message_error_images_not_reloaded", "s"},
    {"message_error_can_not_load_file", "s"},
    {"message_error_too_many_surfaces_in_layer", "d"},
    {"message_error_heightmap_height_cant_be_negative", "ds"},
    {"message_error_rescale_need_biggest", "dd"},
    {"message_error_rescale_need_smallest", "dd"},
};

}  // namespace

// The array is static, so the returned pointer stays valid for the whole run.
const VlxStringFormat* VlxGetStringFormats(std::size_t* count) {
  *count = std::size(kFormats);
  return kFormats;
}

// Consumes each conversion as flags, width, precision, length letters and conversion letter, then
// matches conversion n against arguments[n].
const char* VlxCheckFormat(const char* format, const char* arguments) {
  std::size_t used = 0;
  const std::size_t available = std::strlen(arguments);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    // If the '%' was the last character, p now sits on the terminator; every later test stops
    // there and the switch reports it.
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    // Digits followed by '$' form a positional reference such as %1$s, which in-order matching
    // cannot check.
    if (*p == '$') return "positional argument";
    if (*p == '*') return "'*' width";
    if (*p == '.') {
      ++p;
      if (*p == '*') return "'*' precision";
      while (*p >= '0' && *p <= '9') ++p;
    }
    // Only modifiers that keep an int an int (h, hh) are harmless.
    bool sized = false;
    while (*p && std::strchr("hlLqjzt", *p)) {
      // The refusal waits until the conversion letter is known, so "%ln" still reports %n.
      if (*p != 'h') sized = true;
      ++p;
    }
    char kind;
    switch (*p) {
      // c belongs with the ints because a char argument reaches printf as an int.
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c': kind = 'd'; break;
      case 's': kind = 's'; break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': kind = 'f'; break;
      case 'p': kind = 'p'; break;
      case 'n': return "%n";
      case '\0': return "'%' at the end";
      default: return "unknown conversion";
    }
    if (sized) return "length modifier";
    // Example: "%s failed: %08x" against "sd". %s matches 's' at position 0; %08x skips flag 0 and
    // width 8, is kind 'd' and matches position 1. Null is returned.
    if (used >= available) return "more conversions than arguments";
    if (arguments[used] != kind) return "conversion does not match its argument";
    ++used;
  }
  return nullptr;
}
