#include "convert/ResultFileName.h"

#include <cstdio>
#include <utility>

#include "convert/NovarConvertJob.h"

std::size_t FindFileExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot > nameStart ? dot : std::string::npos;
}

void MakeResultFileName(const ResultFileNameRequest& request, ResultName* out) {
  std::string name = request.savedName;
  out->Temporary = 0;
  if (name.empty()) {
    char file[96];
    // The GIF's writer is chosen by its name's kind.
    std::snprintf(file, sizeof file, "/p%04d_n%u_tf%u.%s", int(request.processId), request.runNumber,
                  request.outputType, request.outputType == 2 ? "gif" : "tif");
    name = request.tempFolder + file;
    out->Temporary = 1;
  }
  const std::size_t dot = FindFileExtension(name);
  std::string extension;
  if (dot != std::string::npos) {
    extension = name.substr(dot);
    name.erase(dot);
  }
  char number[16];
  if (request.variantCount != 1) {
    std::snprintf(number, sizeof number, "_r%02u", request.variantIndex + 1);
    name += number;
  }
  if (request.imageCount != 1) {
    std::snprintf(number, sizeof number, "_i%02u", request.imageIndex + 1);
    name += number;
  }
  // A sub-layer's name comes from the picture or the project file: a slash
  // in it would lead the result into another folder, so it becomes "_".
  for (const std::string& layer : request.layerNames) {
    if (layer.empty()) continue;
    name += '_';
    for (char c : layer) name += c == '/' ? '_' : c;
  }
  name += extension;
  out->Name = std::move(name);
}
