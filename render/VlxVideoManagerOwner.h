// What render's own objects need of the application that owns the video
// manager. The application skeleton sits above render and implements this,
// so render never depends on it.
#pragma once

class VlxBaseVideoManager;

class VlxVideoManagerOwner {
 public:
  // The owner's video manager without a new reference; null when none is set.
  virtual VlxBaseVideoManager* GetVideoManager() const = 0;

 protected:
  ~VlxVideoManagerOwner() = default;
};
