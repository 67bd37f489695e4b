/*
 * Implements the document's input stream: a lazily allocated 4096-byte buffer over a C file, with
 * `consumed` tracking the file position and `length` measured at open. Reads drain the buffer,
 * then either refill it in one go or, for large requests, read straight into the caller's memory.
 * Skips drain the buffer and then seek. Typed readers are built on PsdStreamRead, decode
 * big-endian bytes and answer zero on short reads. Two process-wide atomic flags record the host
 * byte order, each settled at first use.
 */
#include "psd/PsdStream.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "psd/PsdColor.h"
#include "psd/PsdStatus.h"

namespace {

// 0 not settled, 1 little-endian, 2 big-endian.
std::atomic<int> g_floatByteOrder{0};

// Allocates the buffer on the first read or skip; a failed allocation makes those calls deliver
// nothing.
bool EnsureBuffer(PsdStream& s) {
  if (!s.buffer) {
    s.buffer = static_cast<uint8_t*>(malloc(PsdStreamBufferSize));
    s.fill = 0;
    s.position = 0;
  }
  return s.buffer != nullptr;
}

}  // namespace

int PsdStreamOpen(PsdDocument* doc, const char* path) {
  if (!doc || !path) return PsdStatus::OpenFailed;
  PsdStream& s = doc->stream;
  s.file = fopen(path, "rb");
  if (!s.file) return PsdStatus::OpenFailed;
  // The length is measured by seeking to the end and back. If any step fails, the length becomes
  // 0, which stops every skip (skips clamp to length minus consumed) while plain reads still work.
  long start = ftell(s.file);
  if (start < 0 || fseek(s.file, 0, SEEK_END) != 0) {
    s.length = 0;
  } else {
    long end = ftell(s.file);
    s.length = end < 0 ? 0 : end;
    if (fseek(s.file, start, SEEK_SET) != 0) s.length = 0;
  }
  s.consumed = 0;
  s.fill = 0;
  s.position = 0;
  return PsdStatus::Ok;
}

void PsdStreamClose(PsdDocument* doc) {
  if (!doc) return;
  PsdStream& s = doc->stream;
  free(s.buffer);
  s.buffer = nullptr;
  s.fill = 0;
  s.position = 0;
  if (s.file) {
    fclose(s.file);
    s.file = nullptr;
  }
}

int64_t PsdStreamRead(PsdDocument* doc, void* destination, int64_t n) {
  if (!doc || !destination || n < 1) return 0;
  PsdStream& s = doc->stream;
  if (!s.file || !EnsureBuffer(s)) return 0;
  uint8_t* out = static_cast<uint8_t*>(destination);
  int64_t delivered = 0;
  // Example: after a 100-byte read from a new stream, fill is 4096 and position 100, so a
  // 6000-byte read takes 3996 here and 2004 from a refill.
  int64_t available = s.fill - s.position;
  if (available > 0) {
    int64_t take = n < available ? n : available;
    memcpy(out, s.buffer + s.position, static_cast<size_t>(take));
    // take is at most the buffered count, at most 4096, so it fits the int32 position.
    s.position += static_cast<int32_t>(take);
    delivered += take;
    n -= take;
  }
  // Requests larger than the buffer bypass it. Setting position to fill marks the buffer empty, so
  // later reads refill instead of reusing bytes that no longer follow the file position.
  if (n > PsdStreamBufferSize) {
    delivered += static_cast<int64_t>(fread(out + delivered, 1, static_cast<size_t>(n), s.file));
    s.position = s.fill;
  } else if (n > 0) {
    // A refill may come back short near the end of the file; only what it returned is copied.
    s.fill = static_cast<int32_t>(fread(s.buffer, 1, PsdStreamBufferSize, s.file));
    int64_t take = n < s.fill ? n : s.fill;
    memcpy(out + delivered, s.buffer, static_cast<size_t>(take));
    s.position = static_cast<int32_t>(take);
    delivered += take;
  }
  // consumed grows by exactly what was delivered, so short reads keep it in step with the file.
  s.consumed += delivered;
  return delivered;
}

int PsdStreamReadExact(PsdDocument* doc, void* destination, int64_t n) {
  // A zero count succeeds without touching the stream; a negative one is answered as a short read.
  if (n < 0) return PsdStatus::UnexpectedEnd;
  if (n == 0) return PsdStatus::Ok;
  return PsdStreamRead(doc, destination, n) == n ? PsdStatus::Ok : PsdStatus::UnexpectedEnd;
}

namespace {

// Moves forward up to n bytes (never past the end, never back); answers the
// bytes skipped.
int64_t SkipForward(PsdDocument* doc, int64_t n) {
  if (!doc || n < 1) return 0;
  PsdStream& s = doc->stream;
  if (!s.file || !EnsureBuffer(s)) return 0;
  // Clamping to the measured length keeps consumed from passing it; with a length of 0 nothing is
  // skipped.
  int64_t left = s.length - s.consumed;
  if (left <= 0) return 0;
  if (n > left) n = left;
  int64_t skipped = 0;
  int64_t available = s.fill - s.position;
  if (available > 0) {
    int64_t take = n < available ? n : available;
    s.position += static_cast<int32_t>(take);
    skipped += take;
    n -= take;
  }
  if (n > 0) {
    // The buffer is empty here; seek past the rest. n is bounded by the
    // measured file length, so the seek stays inside the file.
    if (fseek(s.file, static_cast<long>(n), SEEK_CUR) == 0) skipped += n;
    s.fill = 0;
    s.position = 0;
  }
  s.consumed += skipped;
  return skipped;
}

}  // namespace

int64_t PsdStreamSkip(PsdDocument* doc, int64_t n) {
  if (n < 1) return 0;
  return SkipForward(doc, n);
}

int64_t PsdStreamSkipChannel(PsdDocument* doc, int64_t n) { return SkipForward(doc, n); }

int PsdStreamSkipTo(PsdDocument* doc, int64_t end) {
  if (!doc) return PsdStatus::UnexpectedEnd;
  // end is absolute; a target at or behind the current position answers Ok without moving.
  int64_t need = end - doc->stream.consumed;
  if (need <= 0) return PsdStatus::Ok;
  // Success needs the whole distance; a file shorter than end answers UnexpectedEnd after skipping
  // what was left.
  return PsdStreamSkip(doc, need) == need ? PsdStatus::Ok : PsdStatus::UnexpectedEnd;
}

int64_t PsdStreamPosition(const PsdDocument* doc) { return doc ? doc->stream.consumed : 0; }

int64_t PsdStreamRemaining(const PsdDocument* doc) {
  if (!doc) return 0;
  int64_t left = doc->stream.length - doc->stream.consumed;
  return left > 0 ? left : 0;
}

uint8_t PsdStreamReadU8(PsdDocument* doc) {
  uint8_t b = 0;
  return PsdStreamRead(doc, &b, 1) == 1 ? b : 0;
}

uint16_t PsdStreamReadU16(PsdDocument* doc) {
  uint8_t b[2];
  if (PsdStreamRead(doc, b, 2) != 2) return 0;
  // Example: bytes 12 34 give 0x1234. A short read answers 0, but the bytes it did get stay
  // consumed.
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t PsdStreamReadU32(PsdDocument* doc) {
  uint8_t b[4];
  if (PsdStreamRead(doc, b, 4) != 4) return 0;
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
         static_cast<uint32_t>(b[2]) << 8 | b[3];
}

namespace {

// 0 not settled, 1 little-endian, 2 big-endian.
std::atomic<int> g_hostByteOrder{0};

// Settles `flag` to the host's byte order at first use; 1 on a
// little-endian host, else 0.
int SettleByteOrder(std::atomic<int>& flag) {
  // Relaxed ordering is enough here: racing first callers compute the same value, so either store
  // is right.
  int order = flag.load(std::memory_order_relaxed);
  if (order == 0) {
    const uint16_t probe = 1;
    uint8_t first;
    // In memory, the first byte of the 16-bit value 1 is 1 only on a little-endian host.
    memcpy(&first, &probe, 1);
    order = first == 1 ? 1 : 2;
    flag.store(order, std::memory_order_relaxed);
  }
  // The stored 1 or 2 maps to the 1-or-0 answer, so 0 in the flag means not settled yet rather
  // than big-endian.
  return order == 1 ? 1 : 0;
}

}  // namespace

int PsdFloatByteOrder() { return SettleByteOrder(g_floatByteOrder); }

int PsdHostByteOrder() { return SettleByteOrder(g_hostByteOrder); }

float PsdStreamReadFloat(PsdDocument* doc) {
  uint8_t b[4];
  if (PsdStreamRead(doc, b, 4) != 4) return 0.0f;
  // On a little-endian host the big-endian file bytes are reversed before copying, e.g. 3F C0 00
  // 00 becomes 1.5f.
  if (PsdFloatByteOrder()) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
  }
  float v;
  memcpy(&v, b, 4);
  return v;
}

double PsdStreamReadDouble(PsdDocument* doc) {
  uint8_t b[8];
  if (PsdStreamRead(doc, b, 8) != 8) return 0.0;
  if (PsdFloatByteOrder()) {
    for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
  }
  double v;
  memcpy(&v, b, 8);
  return v;
}

bool PsdStreamReadBool(PsdDocument* doc) { return PsdStreamReadU8(doc) != 0; }

uint32_t PsdStreamReadColor(PsdDocument* doc) {
  // The space is read as signed 16-bit, so 0xFFFF arrives as -1. All five fields are read even for
  // a space the converter refuses.
  int space = static_cast<int16_t>(PsdStreamReadU16(doc));
  uint16_t components[4];
  for (uint16_t& c : components) c = PsdStreamReadU16(doc);
  // Stays 0x00FFFFFF, with alpha 0, when PsdColorRecordToArgb does not accept the space.
  uint32_t color = 0x00FFFFFF;
  PsdColorRecordToArgb(&color, space, components);
  return color;
}

int32_t PsdBlendModeFromKey(const char key[4]) {
  static const struct {
    // Five chars hold each four-letter literal with its terminator; only the first four are
    // compared.
    char key[5];
    int32_t mode;
  } kModes[] = {
      {"norm", PsdBlendMode::Normal},     {"diss", PsdBlendMode::Dissolve},
      {"dark", PsdBlendMode::Darken},     {"mul ", PsdBlendMode::Multiply},
      {"idiv", PsdBlendMode::ColorBurn},  {"lbrn", PsdBlendMode::LinearBurn},
      {"lite", PsdBlendMode::Lighten},    {"scrn", PsdBlendMode::Screen},
      {"div ", PsdBlendMode::ColorDodge}, {"lddg", PsdBlendMode::LinearDodge},
      {"over", PsdBlendMode::Overlay},    {"sLit", PsdBlendMode::SoftLight},
      {"hLit", PsdBlendMode::HardLight},  {"vLit", PsdBlendMode::VividLight},
      {"lLit", PsdBlendMode::LinearLight}, {"pLit", PsdBlendMode::PinLight},
      {"hMix", PsdBlendMode::HardMix},    {"diff", PsdBlendMode::Difference},
      {"smud", PsdBlendMode::Exclusion},  {"hue ", PsdBlendMode::Hue},
      {"sat ", PsdBlendMode::Saturation}, {"colr", PsdBlendMode::Color},
      {"lum ", PsdBlendMode::Luminosity}, {"pass", PsdBlendMode::PassThrough},
  };
  // Linear, case-sensitive match on all four bytes, so "PASS" falls through to Normal.
  for (const auto& m : kModes)
    if (memcmp(m.key, key, 4) == 0) return m.mode;
  return PsdBlendMode::Normal;
}

int32_t PsdStreamReadBlendKey(PsdDocument* doc) {
  char key[4];
  // A short read still consumes what it got and answers Normal.
  if (PsdStreamRead(doc, key, 4) != 4) return PsdBlendMode::Normal;
  return PsdBlendModeFromKey(key);
}
