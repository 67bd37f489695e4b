// Reads arbitrary bytes as a whole project file (header, enciphered
// tables, pixel containers) into a model holding another project. A file
// the load refuses must leave that project as it was; a file it takes
// must leave a tree in which every surface shows an image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/ConvertInfo.h"
#include "model/ConvertInfoImageFile.h"
#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoLayerGroup.h"
#include "model/ConvertInfoSurface.h"
#include "model/ProjectFileHost.h"
#include "model/ProjectLoad.h"
#include "model/ovp/OvpSource.h"

namespace {

class QuietHost : public ProjectFileHost {
 public:
  void ShowMessage(const char*, const char*) override {}
  int GetIcmMode() override { return icm; }
  void SetIcmMode(int mode) override { icm = mode; }
  int GetLoadedVersion() override { return version; }
  void SetLoadedVersion(int v) override { version = v; }
  const LensesDatabase* GetLensesDatabase() override { return nullptr; }
  int icm = 7, version = 7;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ConvertInfo model(nullptr, nullptr);
  std::strcpy(model.LenseType, "open project");
  QuietHost host;
  OvpMemorySource source(data, size);
  const ProjectLoadResult r = LoadProjectFrom(model, host, source, "fuzz.ovp");
  if (!r.ModelReplaced) {
    if (std::strcmp(model.LenseType, "open project") != 0 || model.GetLayerGroupCount() != 0 || host.icm != 7 ||
        host.version != 7)
      std::abort();
    return 0;
  }
  if (host.version < 16 || host.version > 25) std::abort();
  for (const ConvertInfo::Layer* layer : model.GetAllLayers())
    for (const ConvertInfo::Surface* s = layer->Surfaces->Next; s; s = s->Next)
      if (!s->Image || !s->Image->Pixels) std::abort();
  return 0;
}
