// The language texts that the program fills in with printf, and the
// arguments it passes, one letter each: 'd' an int (any int conversion:
// d i o u x X c), 's' a text, 'f' a double, 'p' a pointer. An empty list
// means the text is used as a format without arguments. The language table
// checks these texts when it loads them.
#pragma once

#include <cstddef>

struct VlxStringFormat {
  const char* identifier;
  const char* arguments;
};

// The list of every such text; `count` receives its length.
const VlxStringFormat* VlxGetStringFormats(std::size_t* count);

// Null when `format` can be filled with exactly these arguments (it may use
// fewer of them, in order); otherwise a short reason. Refused: %n,
// '*' widths and precisions, positional arguments, length modifiers that
// change the argument size, unknown conversions and a '%' at the end.
const char* VlxCheckFormat(const char* format, const char* arguments);
