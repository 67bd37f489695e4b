// Writes an animated GIF with giflib: every frame a whole screen with a
// palette of its own (at most 256 colours, found by median-cut
// quantisation of the frame), shown for a fixed time, the animation
// looping for ever (NETSCAPE2.0 loop count 0).
//
// Frames are collected in memory and the file is written in one go by
// Finish: under a staging name created exclusively (nothing planted there
// is written through), which the run's ResultStaging renames with the
// run's other files, or, without one, the writer renames over the target
// once complete. A writer that failed leaves no file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ResultCodes.h"

class ResultStaging;

class WiggleGifWriter {
 public:
  // width x height pixels (each 1 to 65535), each frame shown `delay`
  // hundredths of a second. `staging` (not owned, may be null) must
  // outlive the writer.
  WiggleGifWriter(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t delay,
                  ResultStaging* staging = nullptr);
  WiggleGifWriter(const WiggleGifWriter&) = delete;
  WiggleGifWriter& operator=(const WiggleGifWriter&) = delete;

  // Quantises one frame of rows of 3 bytes a pixel (R, G, B), `pitch`
  // bytes apart, top row first, and keeps it. S_OK; E_INVALIDARG for a
  // bad size or no pixels, E_OUTOFMEMORY, E_FAIL when quantisation
  // failed. A failure is kept and returned by every later call.
  HRESULT AddFrame(const std::uint8_t* rgb, std::size_t pitch);

  // Encodes the frames kept and writes the file. S_OK, or the first
  // failure: E_INVALIDARG without frames, the encoder's E_FAIL, or the
  // file's failure (STG_E_MEDIUMFULL on a full disk). Only the first call
  // writes.
  HRESULT Finish();

  std::size_t GetFrameCount() const { return m_frames.size(); }

 private:
  struct Frame {
    std::vector<std::uint8_t> indices;  // width x height palette indices
    std::uint8_t palette[256][3];
  };
  HRESULT Encode(std::vector<std::uint8_t>* bytes) const;
  HRESULT WriteFile(const std::vector<std::uint8_t>& bytes);

  std::string m_path;
  std::uint32_t m_width;
  std::uint32_t m_height;
  std::uint32_t m_delay;
  ResultStaging* m_staging;
  std::vector<Frame> m_frames;
  HRESULT m_error = S_OK;
  bool m_finished = false;
};
