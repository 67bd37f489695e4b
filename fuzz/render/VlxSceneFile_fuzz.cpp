// Reads arbitrary bytes as a scene file on the device-free video manager,
// with one registered processor ("Plain") and one texture file ("t.tga")
// that names may find. Whatever loads is drawn and saved again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/VlxFileLocation.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "render/VlxScene.h"
#include "render/VlxSceneManager.h"
#include "render/VlxSceneNode.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

namespace {

// A processor whose hooks all succeed and do nothing, so a scene that names "Plain" can attach an
// effect processor without a device.
class PlainProcessor : public VlxSceneEffectProcessor {
 public:
  const char* GetName() override { return "Plain"; }
  HRESULT OnLostDevice() override { return 0; }
  HRESULT OnResetDevice() override { return 0; }
  HRESULT OnFrameMove(float) override { return 0; }
};

// One instance with static lifetime: the registration lambda returns its address, so it has to
// outlive every scene the manager loads on any run.
PlainProcessor g_plain;

struct Setup {
  VlxVideoManagerSoftwareNullRender* video = new VlxVideoManagerSoftwareNullRender;
  VlxFileManagerWINAPI* files = new VlxFileManagerWINAPI;
  VlxSceneManager* manager = new VlxSceneManager(1);  // no effect files
  std::string dir;
  std::string out;
  int fd = -1;
  // Runs once, through the static in the entry point; if mkdtemp fails the files go to /tmp
  // instead, and the empty t.tga is what a texture name in the input can be resolved to.
  Setup() {
    char tmp[] = "/tmp/orvalen-scene-fuzz-XXXXXX";
    dir = mkdtemp(tmp) ? tmp : "/tmp";
    if (FILE* f = std::fopen((dir + "/t.tga").c_str(), "wb")) std::fclose(f);
    out = dir + "/again.scene";
    manager->SetParam(1, files);
    manager->SetParam(2, video);
    VlxSceneEffectProcessor* p = nullptr;
    manager->RegisterEffectProcessor([](VlxSceneEffectProcessorList*) -> VlxSceneEffectProcessor* { return &g_plain; },
                                     nullptr, &p);
    // Each input is written to this anonymous memory file and opened through its /proc/self/fd
    // path, so the loader gets a real path without writing the input to disk.
    fd = memfd_create("scene-fuzz", 0);
  }
  ~Setup() {
    std::remove(out.c_str());
    std::remove((dir + "/t.tga").c_str());
    rmdir(dir.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup s;
  if (s.fd < 0) return 0;
  // Truncating first drops the tail left by a longer earlier input; a short write skips the input
  // instead of loading a partial file.
  if (ftruncate(s.fd, 0) != 0 || pwrite(s.fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", s.fd);
  auto* location = new VlxFileLocation;
  location->AddDirectory(s.dir.c_str());
  VlxScene* scene = nullptr;
  // Success must yield a scene with a root and refusal must leave scene null; std::abort turns a
  // break of either rule into a reported crash.
  if (s.manager->LoadSceneFromFile(path, location, &scene) == 0) {
    if (!scene || !scene->GetRoot()) std::abort();
    scene->GetRoot()->Render();
    s.manager->SaveScene(nullptr, s.out.c_str(), scene->GetRoot(), 0);
    scene->Release();
  } else if (scene) {
    std::abort();  // a refused file leaves no scene
  }
  // A fresh location is made per input, so it is released on every path.
  location->Release();
  return 0;
}
