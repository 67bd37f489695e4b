// Turns nested, weighted sub-tasks into one overall fraction for progress
// bars of long operations. Each level covers `weight` of its parent's
// range; `done` is the finished part of the level's own range.
#pragma once

#include "framework/VlxArray.h"

// Receives the overall fraction after every change.
class VlxProgressCallback {
 public:
  virtual ~VlxProgressCallback() = default;
  virtual void OnProgress(float fraction) = 0;
};

class VlxProgressIndicator {
 public:
  struct Progress {
    float weight;
    float done;
  };

  // The root level {1, 0}.
  VlxProgressIndicator();
  // Also reports the initial fraction (0) to callback once.
  explicit VlxProgressIndicator(VlxProgressCallback* callback);
  // Pops once (normally the root, which reports nothing).
  ~VlxProgressIndicator();
  VlxProgressIndicator(const VlxProgressIndicator&) = delete;
  VlxProgressIndicator& operator=(const VlxProgressIndicator&) = delete;

  // Opens a sub-range covering weight of the current level; no report.
  void Push(float weight);
  // The top level's finished part; then reports. Ignored with no level.
  void SetProgress(float done);
  // Closes the top level, which counts as fully finished: the parent
  // advances by its weight, then reports. Popping the root leaves no
  // level; popping with none left does nothing.
  void Pop();
  // (((0 + done_top) x weight_top + done) x weight ...) down to the root;
  // 0 with no level.
  float GetProgress() const;

  std::uint32_t GetDepth() const { return m_levels.GetCount(); }

 private:
  void Report();

  VlxArray<Progress, true> m_levels;
  VlxProgressCallback* m_callback = nullptr;
};
