/*
 * Reads a layer's channel data and turns it into pixels. Each used channel's compressed bytes go
 * into the document's shared compressed buffer. Each channel then decodes into its own slot of the
 * shared decode buffer: raw copy, PackBits, zlib, or zlib with delta prediction. The slots are
 * turned into an ARGB or CMYK+alpha buffer, and the user mask is copied into a plane of its own.
 * Both buffers stay on the document and are reused by later layers. Every large allocation is
 * first charged to the decode budget, so PsdInitDecodeBudget must run before any layer is read.
 */
#include "psd/PsdChannelData.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/ThreadStart.h"
#include "psd/PsdPixelConvert.h"
#include "psd/PsdStatus.h"
#include "psd/PsdStream.h"

namespace {

// Deflate cannot expand beyond about 1:1032; the allowance covers small
// documents whose data is legitimately missing (empty layers, no merged
// image).
constexpr int64_t kMaxExpansion = 1100;
// Fixed 256 MiB added to every budget, whatever the file's length.
constexpr int64_t kBudgetAllowance = int64_t{256} << 20;

// Channel ids that feed pixels: -2 user mask, -1 transparency, 0..3 colour.
// Slot k holds id k - 2; slot kZeroSlot stays zero for missing channels.
constexpr int kFirstId = -2;
constexpr int kLastId = 3;
// With ids -2..3, slots 0..5 hold the channels, kZeroSlot is 6 and kSlotCount is 7.
constexpr int kZeroSlot = kLastId - kFirstId + 1;
constexpr int kSlotCount = kZeroSlot + 1;

// Frees the old block and allocates a new one instead of reallocating, so the old contents are
// lost. Callers clear or overwrite what they use. Example: capacity 5000, needed 6000, minimum
// 4096 gives a block of 10000. On failure the buffer is null and the capacity is 0.
bool Grow(uint8_t** buffer, int64_t* capacity, int64_t needed, int64_t minimum) {
  if (*buffer && *capacity >= needed) return true;
  int64_t size = std::max({needed, *capacity * 2, minimum});
  free(*buffer);
  *buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
  *capacity = *buffer ? size : 0;
  return *buffer != nullptr;
}

// PackBits is bounded by rows and rowBytes, not by limit. Raw data copies at most limit bytes, so
// any surplus in the file is ignored.
int DecodeChannel(int compression, const uint8_t* data, int64_t dataLength, uint8_t* slot,
                  int64_t limit, int64_t rows, int64_t rowBytes, int64_t rowWidth, int depth) {
  switch (compression) {
    case 0:
      memcpy(slot, data, static_cast<size_t>(std::min(dataLength, limit)));
      return PsdStatus::Ok;
    case 1:
      PsdUnpackBits(data, dataLength, rows, slot, rowBytes);
      return PsdStatus::Ok;
    case 2:
      return PsdInflate(data, dataLength, slot, limit);
    case 3:
      return PsdInflatePredicted(data, dataLength, slot, limit, rowWidth, depth);
    default:
      return PsdStatus::UnknownCompression;
  }
}

// One channel to decode into its slot.
struct DecodeJob {
  uint8_t* target = nullptr;
  int64_t slot = 0;
  int compression = 0;
  const uint8_t* data = nullptr;
  int64_t dataLength = 0;
  int64_t limit = 0, rows = 0, rowBytes = 0, rowWidth = 0;
  int depth = 0;
  bool skip = false;  // its data could not be read whole
  int status = PsdStatus::Ok;

  // A skipped job leaves its slot as it was. This is harmless only because a read failure returns
  // before any plane is used.
  void Run() {
    if (skip) return;
    // Rows a short channel leaves out stay zero.
    memset(target, 0, static_cast<size_t>(slot));
    if (dataLength < 1) return;
    status = DecodeChannel(compression, data, dataLength, target, limit, rows, rowBytes, rowWidth, depth);
  }
};

// Runs the jobs, on threads of their own when more than one is large enough
// to pay for a thread; answers the first failure in channel order.
int RunDecodeJobs(DecodeJob* jobs, int count) {
  // Every job carries the same slot size, so large is either 0 or the number of jobs that were not
  // skipped.
  constexpr int64_t kWorthAThread = int64_t{1} << 20;
  int large = 0;
  for (int i = 0; i < count; ++i) large += !jobs[i].skip && jobs[i].slot >= kWorthAThread;
  if (large >= 2) {
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    try {
      // Job 0 runs on the calling thread. The other jobs each get a thread of their own.
      for (int i = 1; i < count; ++i) threads.push_back(StartThread([job = &jobs[i]] { job->Run(); }));
    } catch (const std::system_error&) {
      // No thread to be had: what was not started runs here.
      for (int i = int(threads.size()) + 1; i < count; ++i) jobs[i].Run();
    }
    jobs[0].Run();
    for (std::thread& t : threads) t.join();
  } else {
    for (int i = 0; i < count; ++i) jobs[i].Run();
  }
  // Decode failures are only reported after every thread has joined. The first failing channel in
  // array order wins.
  for (int i = 0; i < count; ++i)
    if (!jobs[i].skip && jobs[i].status != PsdStatus::Ok) return jobs[i].status;
  return PsdStatus::Ok;
}

}  // namespace

// Answers null for a zero or negative size, as well as when memory runs out.
void* PsdAllocZeroed(int64_t bytes) {
  if (bytes <= 0) return nullptr;
  // calloc clears only memory it reuses: a large buffer comes straight from
  // the kernel already zero, and clearing it again would fault in and write
  // every page twice (the first write is the kernel's).
  void* p = calloc(1, static_cast<size_t>(bytes));
  // Only buffers of 4 MiB or more get the advice. Smaller ones could not hold a 2 MiB huge page.
  constexpr int64_t kHuge = int64_t{2} << 20;
  if (p && bytes >= 2 * kHuge) {
    // Advice only, on the whole pages inside the buffer: without huge pages
    // the buffer works the same.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end rounded down to page boundaries. With 4096-byte pages, p
    // = 0x1010 and 5 MiB give the range 0x2000 to 0x501000.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + uintptr_t(bytes)) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
  return p;
}

// Example: at depth 1, width 10 packs into 2 bytes. Depths other than 1 and 16 take one byte a
// pixel.
int64_t PsdRowBytes(int64_t width, int depth) {
  if (width <= 0) return 0;
  if (depth == 1) return (width + 7) / 8;
  if (depth == 16) return width * 2;
  return width;
}

int64_t PsdPlaneLength(int64_t width, int64_t height, int depth) {
  if (width <= 0 || height <= 0) return 0;
  return PsdRowBytes(width, depth) * height;
}

// Example: a 1 MB file at depth 8 gets 1,000,000 x 1100 x 8 bytes (8.8 GB), plus the allowance.
// Depth 1 gets eight times the ratio because its planes pack 8 pixels to a byte.
void PsdInitDecodeBudget(PsdDocument* doc) {
  int64_t factor = doc->depth == 1 ? 8 * kMaxExpansion : kMaxExpansion;
  // Pixels become 4 or 5 bytes; planes are at most 2 bytes a sample.
  doc->decodeBudget = doc->stream.length * factor * 8 + kBudgetAllowance;
}

bool PsdTakeDecodeBudget(PsdDocument* doc, int64_t bytes) {
  if (bytes < 0 || bytes > doc->decodeBudget) return false;
  doc->decodeBudget -= bytes;
  return true;
}

// Every later allocation depends on this output bound: inflate never writes more than
// destinationLength bytes.
int PsdInflate(const uint8_t* source, int64_t sourceLength, uint8_t* destination,
               int64_t destinationLength) {
  // An empty destination counts as success. Empty or missing input for a nonempty destination
  // counts as a failure.
  if (!source || !destination || sourceLength <= 0 || destinationLength <= 0)
    return destinationLength <= 0 ? PsdStatus::Ok : PsdStatus::InflateError;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return PsdStatus::InflateError;
  int64_t inLeft = sourceLength, outLeft = destinationLength;
  z.next_in = const_cast<Bytef*>(source);
  z.next_out = destination;
  int status = PsdStatus::InflateError;
  // next_in and next_out advance inside zlib, so each round only resets the counts to what is
  // left.
  for (;;) {
    // zlib counts in 32 bits; feed it in pieces it can count.
    uInt inChunk = static_cast<uInt>(std::min<int64_t>(inLeft, UINT_MAX));
    uInt outChunk = static_cast<uInt>(std::min<int64_t>(outLeft, UINT_MAX));
    z.avail_in = inChunk;
    z.avail_out = outChunk;
    int ret = inflate(&z, Z_PARTIAL_FLUSH);
    inLeft -= inChunk - z.avail_in;
    outLeft -= outChunk - z.avail_out;
    // A stream that fills the output counts as success even if more compressed data follows.
    if (ret == Z_STREAM_END || (ret == Z_OK && outLeft == 0)) {
      status = PsdStatus::Ok;
      break;
    }
    // A stream whose input runs out before the output is full ends here with Z_BUF_ERROR and
    // reports InflateError.
    if (ret != Z_OK) break;  // data error, or no progress possible
  }
  inflateEnd(&z);
  return status;
}

// Undoing the prediction replaces each sample with the running sum of its row, wrapping at the
// sample width.
int PsdInflatePredicted(const uint8_t* source, int64_t sourceLength, uint8_t* destination,
                        int64_t destinationLength, int64_t rowWidth, int depth) {
  int status = PsdInflate(source, sourceLength, destination, destinationLength);
  if (status != PsdStatus::Ok || rowWidth <= 0) return status;
  if (depth == 16) {
    int64_t rowBytes = rowWidth * 2;
    // Only whole rows are summed, so a trailing partial row stays as inflated. Example: samples
    // 0x0005 and 0x0003 become 5 and 8.
    for (int64_t row = 0; row + rowBytes <= destinationLength; row += rowBytes) {
      uint8_t* p = destination + row;
      unsigned prev = static_cast<unsigned>(p[0] << 8 | p[1]);
      for (int64_t i = 1; i < rowWidth; ++i) {
        unsigned v = (static_cast<unsigned>(p[2 * i] << 8 | p[2 * i + 1]) + prev) & 0xFFFF;
        p[2 * i] = static_cast<uint8_t>(v >> 8);
        p[2 * i + 1] = static_cast<uint8_t>(v);
        prev = v;
      }
    }
  } else {
    // Unlike the 16-bit branch, a partial last row is summed too. Byte sums wrap: 250 followed by
    // 10 becomes 250 and 4.
    for (int64_t row = 0; row < destinationLength; row += rowWidth) {
      uint8_t* p = destination + row;
      int64_t n = std::min(rowWidth, destinationLength - row);
      for (int64_t i = 1; i < n; ++i) p[i] = static_cast<uint8_t>(p[i] + p[i - 1]);
    }
  }
  return PsdStatus::Ok;
}

void PsdUnpackBits(const uint8_t* source, int64_t sourceLength, int64_t rows, uint8_t* destination,
                   int64_t rowBytes) {
  // Nothing is written for missing pointers or empty extents.
  if (!source || !destination || rows <= 0 || rowBytes <= 0) return;
  if (sourceLength < rows * 2) return;  // the count table itself is cut off
  const uint8_t* data = source + rows * 2;
  const int64_t dataLength = sourceLength - rows * 2;
  int64_t offset = 0;
  for (int64_t r = 0; r < rows && offset < dataLength; ++r) {
    // The row counts are big-endian. Each row's input is cut to the bytes actually left in the
    // source.
    int64_t count = source[2 * r] << 8 | source[2 * r + 1];
    const uint8_t* in = data + offset;
    int64_t inLength = std::min(count, dataLength - offset);
    uint8_t* out = destination + r * rowBytes;
    int64_t outPos = 0, i = 0;
    while (i < inLength) {
      int header = in[i++];
      // Header h below 128 means h + 1 literal bytes. The output is clipped to the row, but i
      // still advances by all h + 1, which ends this row's loop when the data is short.
      if (header < 128) {
        int64_t n = header + 1;
        int64_t take = std::min({n, inLength - i, rowBytes - outPos});
        if (take > 0) {
          memcpy(out + outPos, in + i, static_cast<size_t>(take));
          outPos += take;
        }
        i += n;
      } else if (header > 128) {
        if (i >= inLength) break;
        int64_t take = std::min<int64_t>(257 - header, rowBytes - outPos);
        if (take > 0) {
          memset(out + outPos, in[i], static_cast<size_t>(take));
          outPos += take;
        }
        ++i;
      }
    }
    // Rows always start at the sum of the earlier counts, even when a row decoded short or overran
    // its own output.
    offset += count;
  }
}

// Example: a 100 x 50 CmykAlpha buffer needs 25000 bytes, and the same size in another kind needs
// 20000. *buffer is set only on success.
int PsdProvideBuffer(PsdDocument* doc, PsdBufferProvider provider, int width, int height, int kind,
                     void** buffer) {
  *buffer = nullptr;
  size_t required = static_cast<size_t>(width) * static_cast<size_t>(height) *
                    (kind == PsdPixelKind::CmykAlpha ? 5u : 4u);
  size_t provided = 0;
  void* p = provider(doc, width, height, kind, required, &provided);
  if (!p) return PsdStatus::OutOfMemory;
  if (provided < required) return PsdStatus::BadBufferSize;
  *buffer = p;
  return PsdStatus::Ok;
}

// Channels with a zero or negative length take no bytes in the stream.
int PsdSkipChannelData(PsdDocument* doc, PsdDocumentLayer* layer) {
  for (int i = 0; i < layer->channelCount; ++i) {
    int64_t length = layer->channels[i].length;
    if (length <= 0) continue;
    if (PsdStreamSkipChannel(doc, length) != length) return PsdStatus::UnexpectedEnd;
  }
  return PsdStatus::Ok;
}

// Returns UnexpectedEnd when the stream is short and BadLength when the budget refuses. Decode
// errors are reported before read errors.
int PsdReadChannelData(PsdDocument* doc, PsdDocumentLayer* layer) {
  const int depth = doc->depth;
  // A zero or negative extent in either direction gives the layer (or mask) no plane at all.
  const int64_t width = layer->width > 0 && layer->height > 0 ? layer->width : 0;
  const int64_t height = width > 0 ? layer->height : 0;
  const int64_t maskWidth = layer->mask.width > 0 && layer->mask.height > 0 ? layer->mask.width : 0;
  const int64_t maskHeight = maskWidth > 0 ? layer->mask.height : 0;
  const int64_t plane = PsdPlaneLength(width, height, depth);
  const int64_t maskPlane = depth == 1 ? 0 : PsdPlaneLength(maskWidth, maskHeight, depth);
  const int64_t slot = std::max(plane, maskPlane);
  // With neither pixels nor a usable mask, the channel bytes are only skipped. The layer gets no
  // buffers.
  if (slot <= 0) return PsdSkipChannelData(doc, layer);
  // Sizes a file can claim reach 2^62: refuse before the slots overflow.
  if (slot > std::numeric_limits<int64_t>::max() / kSlotCount) return PsdStatus::BadLength;

  doc->planeLength = plane;
  doc->slotLength = slot;
  const int64_t needed = slot * kSlotCount;
  // The budget is charged for the growth past the current capacity, computed the same way Grow
  // sizes the block. It is charged before allocation and stays charged even if malloc fails.
  if (!doc->decodeBuffer || doc->decodeCapacity < needed) {
    int64_t grow = std::max({needed, doc->decodeCapacity * 2, int64_t{12288}}) - doc->decodeCapacity;
    if (!PsdTakeDecodeBudget(doc, grow)) return PsdStatus::BadLength;
    if (!Grow(&doc->decodeBuffer, &doc->decodeCapacity, needed, 12288)) return PsdStatus::OutOfMemory;
  }
  uint8_t* slots = doc->decodeBuffer;
  bool present[kSlotCount] = {};
  // The zero slot is cleared on every call, because the buffer is reused across layers and Grow
  // does not keep contents.
  memset(slots + kZeroSlot * slot, 0, static_cast<size_t>(slot));

  // The file is read channel by channel; the channels are then decoded each
  // into its own slot, side by side when there are several large ones.
  int64_t compressedTotal = 0;
  // The total leaves out each channel's 2-byte compression field. It is capped at what the stream
  // still holds, since longer channels fail below anyway.
  for (int i = 0; i < layer->channelCount; ++i)
    if (layer->channels[i].length > 2) compressedTotal += layer->channels[i].length - 2;
  compressedTotal = std::min(compressedTotal, PsdStreamRemaining(doc));
  if (compressedTotal > 0 &&
      !Grow(&doc->compressedBuffer, &doc->compressedCapacity, compressedTotal, 4096))
    return PsdStatus::OutOfMemory;
  DecodeJob jobs[kSlotCount];
  int jobCount = 0;
  int64_t compressedAt = 0;
  int readStatus = PsdStatus::Ok;
  for (int i = 0; i < layer->channelCount && readStatus == PsdStatus::Ok; ++i) {
    const PsdChannelInfo& ch = layer->channels[i];
    if (ch.length <= 0) continue;
    // A channel longer than the rest of the stream stops reading. Jobs already queued still
    // decode.
    if (ch.length > PsdStreamRemaining(doc)) {
      readStatus = PsdStatus::UnexpectedEnd;
      break;
    }
    // A one-byte channel cannot hold a compression field and is only skipped.
    if (ch.length < 2) {
      PsdStreamSkip(doc, ch.length);
      continue;
    }
    int compression = PsdStreamReadU16(doc);
    int64_t dataLength = ch.length - 2;
    bool isMask = ch.id == -2;
    // At depth 1 maskPlane is 0, so the mask channel is skipped there. Ids outside -2..3 are
    // always skipped. An unknown compression in a used channel is reported later by DecodeChannel.
    bool used = ch.id >= kFirstId && ch.id <= kLastId && (!isMask || maskPlane > 0);
    if (!used) {
      if (compression > 3) readStatus = PsdStatus::UnknownCompression;
      else if (PsdStreamSkip(doc, dataLength) != dataLength) readStatus = PsdStatus::UnexpectedEnd;
      continue;
    }
    int index = ch.id - kFirstId;
    uint8_t* target = slots + index * slot;
    present[index] = true;
    // A channel id given twice: the later data replaces the earlier.
    int k = 0;
    while (k < jobCount && jobs[k].target != target) ++k;
    if (k == jobCount) ++jobCount;
    DecodeJob& job = jobs[k];
    job = DecodeJob{};
    job.target = target;
    job.slot = slot;
    job.compression = compression;
    if (dataLength >= 1) {
      job.data = doc->compressedBuffer + compressedAt;
      job.dataLength = dataLength;
      // Each used channel reads into its own span of the compressed buffer, so the decode jobs
      // never share input.
      if (PsdStreamRead(doc, doc->compressedBuffer + compressedAt, dataLength) != dataLength) {
        job.dataLength = 0;
        job.skip = true;
        readStatus = PsdStatus::UnexpectedEnd;
      }
      compressedAt += dataLength;
    }
    job.limit = isMask ? maskPlane : plane;
    job.rows = isMask ? maskHeight : height;
    job.rowBytes = PsdRowBytes(isMask ? maskWidth : width, depth);
    job.rowWidth = isMask ? maskWidth : width;
    job.depth = depth;
  }
  // Queued jobs run even when reading failed, so their slots are decoded, but the read error is
  // still returned after them.
  const int decodeStatus = RunDecodeJobs(jobs, jobCount);
  if (decodeStatus != PsdStatus::Ok) return decodeStatus;
  if (readStatus != PsdStatus::Ok) return readStatus;

  auto planeOf = [&](int id) -> const uint8_t* {
    int index = id - kFirstId;
    return present[index] ? slots + index * slot : nullptr;
  };
  const uint8_t* zero = slots + kZeroSlot * slot;

  // A layer with only a mask skips the pixel buffer entirely.
  if (plane > 0) {
    bool cmyk = doc->colorMode == PsdColorMode::Cmyk;
    int kind = cmyk ? PsdPixelKind::CmykAlpha : PsdPixelKind::Argb;
    int64_t bytes = width * height * (cmyk ? 5 : 4);
    void* buffer = nullptr;
    if (doc->hooks.layerBufferProvider) {
      int status = PsdProvideBuffer(doc, doc->hooks.layerBufferProvider, static_cast<int>(width),
                                    static_cast<int>(height), kind, &buffer);
      if (status != PsdStatus::Ok) return status;
    } else {
      if (!PsdTakeDecodeBudget(doc, bytes)) return PsdStatus::BadLength;
      buffer = PsdAllocZeroed(bytes);
      if (!buffer) return PsdStatus::OutOfMemory;
    }
    // The buffer is attached to the layer before conversion. The own flag marks only buffers
    // allocated here, not buffers from the provider.
    uint8_t owned = doc->hooks.layerBufferProvider ? 0 : 1;
    if (cmyk) {
      layer->cmykAlpha = static_cast<uint8_t*>(buffer);
      layer->ownsCmykAlpha = owned;
    } else {
      layer->argb = static_cast<uint32_t*>(buffer);
      layer->ownsArgb = owned;
    }
    PsdPlaneSet set{};
    // Missing colour channels read as zeros from the zero slot. A missing transparency channel
    // leaves alpha null.
    for (int c = 0; c < 4; ++c) set.color[c] = planeOf(c) ? planeOf(c) : zero;
    set.alpha = planeOf(-1);
    if (doc->colorMode == PsdColorMode::Multichannel) {
      // A layer's fourth ink is its transparency plane; the layer is opaque.
      set.color[3] = planeOf(-1);
      set.alpha = nullptr;
    }
    set.depth = depth;
    set.width = width;
    set.height = height;
    set.palette = doc->palette;
    set.usableCount = std::min<int64_t>(doc->indexedColorCount, doc->paletteCount);
    set.transparentIndex = doc->transparencyIndex;
    PsdConvertPlanes(doc->colorMode, set, layer->argb, layer->cmykAlpha);
  }

  const uint8_t* maskSource = planeOf(-2);
  // The mask plane holds one byte a pixel whatever the depth. Its size is charged to the budget
  // first.
  if (maskSource && maskPlane > 0) {
    int64_t n = maskWidth * maskHeight;
    if (!PsdTakeDecodeBudget(doc, n)) return PsdStatus::BadLength;
    layer->mask.plane = static_cast<uint8_t*>(malloc(static_cast<size_t>(n)));
    if (!layer->mask.plane) return PsdStatus::OutOfMemory;
    // At depth 16 only the first, high byte of each big-endian sample is kept. Other depths are
    // copied byte for byte.
    if (depth == 16) {
      for (int64_t i = 0; i < n; ++i) layer->mask.plane[i] = maskSource[2 * i];
    } else {
      memcpy(layer->mask.plane, maskSource, static_cast<size_t>(n));
    }
  }
  return PsdStatus::Ok;
}
