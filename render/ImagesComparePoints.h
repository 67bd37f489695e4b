// Matches points between a left and a right image on the video card. For
// each point every candidate offset of a search window in the right image
// is tried: the difference between the block around the point in the left
// image and the block around the candidate is rendered into one cell of a
// large target, every cell is shrunk to one texel by repeated halving, and
// the texels are read back; per point the candidate with the smallest
// difference (the red channel of its texel) wins.
//
// One comparer per process: free functions over module-wide state, used
// from the main thread only (the state is not guarded).
#pragma once

#include <cstdint>

#include "platform/win32/BaseTypes.h"

class VlxBaseVideoManager;
class _VlxEffect;
class _VlxTexture;

namespace ImagesComparePoints {

constexpr std::uint32_t kWorkTargetSize = 1024;
constexpr std::uint32_t kResultTargetSize = 512;
constexpr std::uint32_t kMaxCandidates = kResultTargetSize * kResultTargetSize;
// Quads one draw places through the effect's rectangle arrays.
constexpr std::uint32_t kQuadsPerDraw = 125;
constexpr std::uint32_t kQuadBufferBytes = kQuadsPerDraw * 6 * 3 * sizeof(float);

// An image as the caller describes it. Only GetTexture is used by the
// comparer; the sizes come from the texture.
class ImageInfo {
 public:
  virtual ~ImageInfo() = default;
  // The image's size in pixels.
  virtual std::uint32_t GetWidth() = 0;
  virtual std::uint32_t GetHeight() = 0;
  // The image's texture (no reference added).
  virtual _VlxTexture* GetTexture() = 0;
};

// One point to match. Positions, steps and block sizes are in pixels; the
// search extents are fractions of the image's width (left, right) and
// height (vertical): the window runs from -(int)(W * extentLeft / stepX)
// to (int)(W * extentRight / stepX) candidates across and
// +-(int)(H * extentVertical / stepY) down.
struct PointRecord {
  ImageInfo* left;
  ImageInfo* right;
  float x, y;          // the point in the left image
  float baseX, baseY;  // the window's centre in the right image
  float extentLeft, extentRight, extentVertical;
  float stepX, stepY;
  float blockWidth, blockHeight;
};

// The best candidate of a point: its score (0 identical, growing with the
// difference) and its position in the right image.
struct PointResult {
  float score;
  float x, y;
};

// {3.4028235e38, 1.17549435e-38, 1.17549435e-38}: the largest score and the
// smallest normal floats, what a result holds before any candidate.
PointResult MakeInitialResult();
// The comparer's working size: 256 x 256.
void GetWorkingSize(std::uint32_t* width, std::uint32_t* height);
// Returns its argument.
float Identity(float value);
// Does nothing.
void DoNothing();
// s + the smallest power of two not below s (found by halving s while it
// exceeds 1), for each of the two sizes: the size a block of w x h pixels
// is compared at.
void RoundBlockSize(float* width, float* height);

// Keeps the video manager (not referenced; a Direct3D manager with a
// device) and the effect (one reference added), makes the declarations,
// the quad buffer, the targets and the candidate table. 0, E_POINTER for a
// null argument, E_FAIL when already initialised or without a device, or
// the first failure (everything made so far is released again).
HRESULT Init(VlxBaseVideoManager* video, _VlxEffect* effect);
// Compares `count` points and lowers each results[i] (filled by the caller
// beforehand, for example with MakeInitialResult) to the best candidate
// whose score is below it; a candidate scoring 0 always replaces it.
// useTextures must be non-zero (the images are read from their textures).
// 0; E_INVALIDARG for useTextures 0, a block, step or window that cannot
// be compared (block wider or taller than 512 pixels, steps or blocks not
// above 0, a window over 16 million candidates across or down); E_POINTER
// for missing images or textures; E_FAIL before Init; or a device failure.
// Points are checked before anything is drawn.
HRESULT Compare(int useTextures, const PointRecord* points, std::uint32_t count, PointResult* results);
// Releases the targets, then tells the effect. 0.
HRESULT OnLostDevice();
// Makes the targets again, then tells the effect. 0 or the failure.
HRESULT OnResetDevice();
// Releases the targets, the buffer, the effect, the declarations and the
// candidate table. 0.
HRESULT Shutdown();
// The four textures: two 1024 x 1024 work targets, the 512 x 512 result
// target and its 512 x 512 system-memory copy.
HRESULT CreateTargets();
void ReleaseTargets();

}  // namespace ImagesComparePoints
