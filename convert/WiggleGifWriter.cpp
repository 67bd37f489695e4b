/*
 * Turns RGB frames into an animated GIF file. AddFrame quantises each frame at once to a palette
 * and index plane of its own and keeps it. On its first call, Finish has Encode build the whole
 * GIF in memory through giflib's output callback, and WriteFile then writes those bytes under a
 * staging name. With the run's ResultStaging the file waits for the run's commit; without one, a
 * ResultStaging of the writer's own commits it at once. The first failure is kept in m_error.
 */
#include "convert/WiggleGifWriter.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "convert/ResultStaging.h"
#include "platform/win32/FileReplace.h"
#include "platform/win32/NewFile.h"
#include "platform/win32/OsError.h"

namespace {

// Numbers the writers that stage their own file, apart from the runs'
// numbers, so that no two of them share a staging name.
std::atomic<std::uint32_t> g_ownStagingCounter{0x90000000u};

// giflib's output callback appends to the vector given to EGifOpen as user data. When memory runs
// out it reports 0 bytes written rather than letting the exception pass through giflib's C code,
// so giflib sees a failed write.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

// Closes the encoder on every way out; EGifCloseFile writes the trailer.
class GifEncoder {
 public:
  explicit GifEncoder(std::vector<std::uint8_t>* out) {
    int error = 0;
    // The error code goes unused: Encode reads a null handle alone as out of memory.
    m_gif = EGifOpen(out, AppendBytes, &error);
  }
  ~GifEncoder() {
    // After an early return from Encode the encoder is still open here; after Close it is null, so
    // nothing is freed twice.
    if (m_gif) EGifCloseFile(m_gif, nullptr);
  }
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;
  GifFileType* get() const { return m_gif; }
  // Writes the trailer and frees the encoder: true when that worked.
  bool Close() {
    int error = 0;
    const int result = EGifCloseFile(m_gif, &error);
    m_gif = nullptr;
    return result == GIF_OK;
  }

 private:
  GifFileType* m_gif = nullptr;
};

struct MapObject {
  ColorMapObject* map;
  // GifMakeMapObject(256, nullptr) gives a map of 256 entries; when it could not be made the map
  // is null and Encode returns E_OUTOFMEMORY.
  explicit MapObject(const std::uint8_t (*palette)[3]) : map(GifMakeMapObject(256, nullptr)) {
    if (!map) return;
    for (int i = 0; i < 256; ++i) map->Colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
  }
  ~MapObject() {
    if (map) GifFreeMapObject(map);
  }
  MapObject(const MapObject&) = delete;
  MapObject& operator=(const MapObject&) = delete;
};

}  // namespace

WiggleGifWriter::WiggleGifWriter(const char* path, std::uint32_t width, std::uint32_t height, std::uint32_t delay,
                                 ResultStaging* staging)
    : m_path(path ? path : ""), m_width(width), m_height(height), m_delay(delay), m_staging(staging) {}

HRESULT WiggleGifWriter::AddFrame(const std::uint8_t* rgb, std::size_t pitch) {
  if (m_error != S_OK) return m_error;
  // The dimensions are checked before the pitch, so m_width * 3 is at most 196605 and cannot
  // overflow.
  if (!rgb || m_width == 0 || m_height == 0 || m_width > 0xFFFF || m_height > 0xFFFF || pitch < m_width * 3u)
    return m_error = E_INVALIDARG;
  const std::size_t count = std::size_t{m_width} * m_height;
  try {
    // GifQuantizeBuffer takes one plane per channel, so the interleaved rows are split; any
    // padding past 3 * width in a row is skipped.
    std::vector<GifByteType> r(count), g(count), b(count);
    for (std::uint32_t y = 0; y < m_height; ++y) {
      const std::uint8_t* row = rgb + y * pitch;
      for (std::uint32_t x = 0; x < m_width; ++x) {
        const std::size_t i = std::size_t{y} * m_width + x;
        r[i] = row[3 * x];
        g[i] = row[3 * x + 1];
        b[i] = row[3 * x + 2];
      }
    }
    Frame frame;
    frame.indices.resize(count);
    // Entries past the number the quantiser used stay black.
    std::memset(frame.palette, 0, sizeof frame.palette);
    GifColorType colours[256] = {};
    // In, the most colours wanted; out, how many the quantiser used.
    int size = 256;
    if (GifQuantizeBuffer(m_width, m_height, &size, r.data(), g.data(), b.data(), frame.indices.data(), colours) !=
        GIF_OK)
      return m_error = E_FAIL;
    // The quantiser averages colours cut to 5 bits a channel, which leaves
    // every entry up to 7 levels too dark; each entry becomes the true mean
    // of the pixels that use it.
    std::vector<std::uint64_t> sums(256 * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t* s = &sums[std::size_t{frame.indices[i]} * 4];
      s[0] += r[i];
      s[1] += g[i];
      s[2] += b[i];
      ++s[3];
    }
    for (int i = 0; i < size && i < 256; ++i) {
      const std::uint64_t* s = &sums[std::size_t(i) * 4];
      // An entry that no pixel uses keeps the quantiser's colour.
      if (s[3] == 0) {
        frame.palette[i][0] = colours[i].Red;
        frame.palette[i][1] = colours[i].Green;
        frame.palette[i][2] = colours[i].Blue;
        continue;
      }
      // Rounded mean: pixels with red 10 and 11 on one entry give (21 + 1) / 2 = 11.
      for (int c = 0; c < 3; ++c) frame.palette[i][c] = static_cast<std::uint8_t>((s[c] + s[3] / 2) / s[3]);
    }
    m_frames.push_back(std::move(frame));
  } catch (const std::bad_alloc&) {
    return m_error = E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT WiggleGifWriter::Encode(std::vector<std::uint8_t>* bytes) const {
  GifEncoder encoder(bytes);
  GifFileType* gif = encoder.get();
  if (!gif) return E_OUTOFMEMORY;
  // GIF89a, which the extensions written below need.
  EGifSetGifVersion(gif, true);
  // 8 bits of colour resolution and no global colour map: every frame brings its own.
  if (EGifPutScreenDesc(gif, static_cast<int>(m_width), static_cast<int>(m_height), 8, 0, nullptr) != GIF_OK)
    return E_FAIL;
  // Loop for ever.
  static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Sub-block id 1, then a 16-bit loop count of 0, low byte first.
  static const GifByteType kLoop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif, sizeof kNetscape, kNetscape) != GIF_OK ||
      EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
    return E_FAIL;
  std::vector<GifPixelType> line(m_width);
  for (const Frame& frame : m_frames) {
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(m_delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) return E_FAIL;
    MapObject map(frame.palette);
    if (!map.map) return E_OUTOFMEMORY;
    if (EGifPutImageDesc(gif, 0, 0, static_cast<int>(m_width), static_cast<int>(m_height), false, map.map) != GIF_OK)
      return E_FAIL;
    for (std::uint32_t y = 0; y < m_height; ++y) {
      // EGifPutLine takes a writable line and the frames are const here, so each row is copied
      // into `line` first.
      std::memcpy(line.data(), frame.indices.data() + std::size_t{y} * m_width, m_width);
      if (EGifPutLine(gif, line.data(), static_cast<int>(m_width)) != GIF_OK) return E_FAIL;
    }
  }
  return encoder.Close() ? S_OK : E_FAIL;
}

HRESULT WiggleGifWriter::WriteFile(const std::vector<std::uint8_t>& bytes) {
  // Without a run's staging the file still goes through a staging name of
  // its own, renamed over the final name once complete.
  ResultStaging own(++g_ownStagingCounter);
  ResultStaging* staging = m_staging ? m_staging : &own;
  int fd = -1;
  if (HRESULT hr = CreateNewFile(staging->Add(m_path).c_str(), &fd); FAILED(hr)) return hr;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted writes are retried; a write of 0 bytes is treated as a full disk.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const HRESULT hr = HResultFromErrno(n < 0 ? errno : ENOSPC);
      ::close(fd);
      return hr;
    }
    done += static_cast<std::size_t>(n);
  }
  if (HRESULT hr = SyncAndClose(fd); FAILED(hr)) return hr;
  // A run's staged file is renamed only when the run commits; the writer's own staging is
  // committed here.
  return staging == &own ? own.Commit() : S_OK;
}

HRESULT WiggleGifWriter::Finish() {
  // Only the first call does any work; a later one returns the stored result, which is S_OK after
  // a success.
  if (m_finished) return m_error;
  m_finished = true;
  if (m_error != S_OK) return m_error;
  if (m_frames.empty() || m_path.empty()) return m_error = E_INVALIDARG;
  std::vector<std::uint8_t> bytes;
  try {
    if (HRESULT hr = Encode(&bytes); FAILED(hr)) return m_error = hr;
  } catch (const std::bad_alloc&) {
    return m_error = E_OUTOFMEMORY;
  }
  if (HRESULT hr = WriteFile(bytes); FAILED(hr)) return m_error = hr;
  return S_OK;
}
