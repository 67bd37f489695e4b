// One image file to load: the path as the user chose it.
#pragma once

#include <string>

struct ConvertDXFileToOpen {
  std::string FileName;
};
