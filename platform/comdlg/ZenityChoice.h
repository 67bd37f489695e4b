// Reading zenity's answer to a file dialog that allows several files.
#pragma once

#include <string>
#include <vector>

// Separates several chosen files in zenity's output (its --separator);
// names practically never hold it, and when one does the pieces are joined
// again by what exists on disk.
constexpr char kZenityChoiceSeparator = '\x1f';

// Splits zenity's list of chosen files. A piece that does not exist is
// joined with the next one, so a name holding the separator survives; what
// remains at the end is kept as it came. An empty text gives one empty
// name.
std::vector<std::string> SplitChoice(const std::string& text);
