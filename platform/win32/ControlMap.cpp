#include "platform/win32/ControlMap.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct MapState {
  std::mutex lock;
  std::string path;
  std::string frame;
  unsigned long long frames = 0;
  unsigned long long releases = 0;
};

MapState& State() {
  static MapState state;
  return state;
}

const char* MapPath() {
  static const char* const path = [] {
    const char* p = std::getenv("ORVALEN_CONTROL_MAP");
    return p && *p ? p : nullptr;
  }();
  return path;
}

}  // namespace

namespace ControlMap {

bool Enabled() { return MapPath() != nullptr; }

void Note(const std::string& line) {
  if (!Enabled()) return;
  MapState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.frame += line;
  s.frame += '\n';
}

void NoteRelease() {
  if (!Enabled()) return;
  MapState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  ++s.releases;
}

void Publish(unsigned backBufferWidth, unsigned backBufferHeight) {
  if (!Enabled()) return;
  MapState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  const std::string text = "backbuffer\t" + std::to_string(backBufferWidth) + "\t" +
                           std::to_string(backBufferHeight) + "\tframe\t" + std::to_string(++s.frames) + "\treleases\t" + std::to_string(s.releases) + "\n" +
                           s.frame;
  s.frame.clear();
  // A reader never sees half a frame: the whole text goes under another
  // name first. A write that fails leaves the last frame in place and is
  // tried again with the next one.
  const std::string target = MapPath();
  const std::string temporary = target + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), target.c_str()) != 0)
    std::remove(temporary.c_str());
}

}  // namespace ControlMap
