// The file name of one output image of a generation: the project's saved
// name for the output type or a temporary name, with the variant and image
// numbers and the replacing layers' sub-layer names added before the
// extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ResultName;

struct ResultFileNameRequest {
  // The model's saved name of the output type, or empty for a temporary one.
  std::string savedName;
  // Where temporary results go, and what makes their names unique: the
  // process id and the number of the generation run within the process, so
  // a later run never reuses the file of an earlier one.
  std::string tempFolder;
  std::int32_t processId = 0;
  std::uint32_t runNumber = 0;
  std::uint32_t outputType = 0;
  std::uint32_t variantIndex = 0;
  std::uint32_t variantCount = 1;
  std::uint32_t imageIndex = 0;
  std::uint32_t imageCount = 1;
  // Sub-layer names of the replacing layers' current surfaces, in counter
  // order, when the layer names are to be added; empty names are skipped.
  std::vector<std::string> layerNames;
};

// Where the file name's extension starts (its last '.'), or npos when it
// has none: a dot in a folder name does not count, nor one that starts the
// file name (a hidden file).
std::size_t FindFileExtension(const std::string& path);

// Fills `out` (the whole name) and its temporary flag.
void MakeResultFileName(const ResultFileNameRequest& request, ResultName* out);
