#include "convert/ResultFileName.h"

#include <cstdio>
#include <cstring>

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
    char temp[600];
    // The GIF's writer is chosen by its name's kind.
    std::snprintf(temp, sizeof temp, "%s/p%04d_n%u_tf%u.%s", request.tempFolder.c_str(),
                  int(request.processId), request.runNumber, request.outputType,
                  request.outputType == 2 ? "gif" : "tif");
    name = temp;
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
  for (const std::string& layer : request.layerNames) {
    if (!layer.empty()) name += "_" + layer;
  }
  name += extension;
  const std::size_t length = name.size() < sizeof out->Name - 1 ? name.size() : sizeof out->Name - 1;
  std::memcpy(out->Name, name.data(), length);
  out->Name[length] = '\0';
}
