/*
 * Writes a PSD document in layout order through a single cursor. Create writes the header and
 * image resources; BeginImageData writes the layer-and-mask section and zero-filled channel
 * planes; WriteRect then overwrites regions of those planes at computed positions. SectionLength
 * reserves a length field at the cursor, later patches it with the byte count written since, and
 * moves the cursor past alignment padding. Every write goes through WriteAt, which keeps the first
 * failure in m_error so that later writes return it and Close abandons the file instead of
 * replacing the target.
 */
#include "framework/VlxImageFormatPSD.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/VlxRawFile.h"

namespace {

// The planes are zero-filled from one buffer of at most this size.
constexpr std::uint64_t kZeroPiece = 104857600;
// Writes go to the file in pieces no larger than this.
constexpr std::uint64_t kMaxPiece = 1u << 30;

// Stores the low `bytes` bytes of v, most significant first: 0x0102 with 2 bytes gives 01 02.
void PutBE(BYTE* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * (bytes - 1 - i)));
}

// 16.16 fixed point of a resolution, saturated where the field ends.
std::uint32_t FixedResolution(std::uint32_t dpi) {
  // 72 dpi becomes 4718592 (72 × 65536). From 32768 dpi the product reaches 2^31 and saturates.
  const float scaled = float(dpi) * 65536.0f;
  return scaled >= 2147483647.0f ? 0x7FFFFFFFu : std::uint32_t(std::int32_t(scaled));
}

}  // namespace

// ---- SectionLength ---------------------------------------------------------

VlxImageFormatPSD::SectionLength::SectionLength(VlxImageFormatPSD& writer, int lengthWidth,
                                                int alignment)
    : m_writer(writer),
      m_position(writer.m_cursor),
      m_active(1),
      m_alignment(alignment),
      m_lengthWidth(lengthWidth) {
  // Reserves the length field as zeros. Any other width reserves nothing, and Close then writes no
  // length.
  static const BYTE zeros[8] = {};
  if (lengthWidth == 1 || lengthWidth == 4 || lengthWidth == 8) {
    writer.Append(zeros, std::uint32_t(lengthWidth));
  }
}

// Patches the reserved length and sets the cursor past the section, and m_active makes a second
// Close do nothing. For example, with width 4, alignment 2 and 5 bytes written, the field holds 5,
// padded is 9 rounded up to 10, and the cursor lands at m_position + 10.
void VlxImageFormatPSD::SectionLength::Close() {
  if (!m_active) return;
  m_active = 0;
  const std::uint64_t start = m_position + std::uint64_t(m_lengthWidth);
  const std::uint32_t count = std::uint32_t(m_writer.m_cursor - start);
  std::uint64_t padded = std::uint64_t(count) + std::uint64_t(m_lengthWidth);
  if (m_alignment > 0) padded = (padded + m_alignment - 1) / m_alignment * m_alignment;
  BYTE bytes[8] = {};
  switch (m_lengthWidth) {
    case 1: PutBE(bytes, count, 1); break;
    case 4: PutBE(bytes, count, 4); break;
    case 8: PutBE(bytes + 4, count, 4); break;  // the high word stays 0
    default: break;
  }
  if (m_lengthWidth == 1 || m_lengthWidth == 4 || m_lengthWidth == 8) {
    m_writer.WriteAt(m_position, bytes, std::uint32_t(m_lengthWidth));
  }
  // The padding is not written: the next bytes written after it make it zero.
  m_writer.m_cursor = m_position + padded;
}

// ---- Writer ----------------------------------------------------------------

VlxImageFormatPSD::VlxImageFormatPSD(int largeDocument) : m_largeDocument(largeDocument) {}

VlxImageFormatPSD::~VlxImageFormatPSD() {
  if (m_file) Close();
}

// m_filePosition mirrors the file's real position so that consecutive writes skip the seek. It
// becomes UINT64_MAX after a failure, so a later write seeks first. The first failure is kept in
// m_error and returned by every later call.
HRESULT VlxImageFormatPSD::WriteAt(std::uint64_t pos, const void* data, std::uint64_t size) {
  if (!m_file) return E_FAIL;
  if (FAILED(m_error)) return m_error;
  if (pos != m_filePosition) {
    if (!m_file->Seek(LONGLONG(pos), nullptr, FILE_BEGIN)) {
      m_filePosition = UINT64_MAX;
      return m_error = E_FAIL;
    }
    m_filePosition = pos;
  }
  const BYTE* p = static_cast<const BYTE*>(data);
  while (size > 0) {
    // Write takes a DWORD count, so large buffers go out in pieces of at most 2^30 bytes.
    const DWORD piece = DWORD(std::min(size, kMaxPiece));
    HRESULT hr = m_file->Write(p, piece, nullptr);
    if (FAILED(hr)) {
      m_filePosition = UINT64_MAX;
      return m_error = hr;
    }
    p += piece;
    size -= piece;
    m_filePosition += piece;
  }
  return S_OK;
}

HRESULT VlxImageFormatPSD::Append(const void* data, std::uint64_t size) {
  HRESULT hr = WriteAt(m_cursor, data, size);
  // The cursor moves only on success.
  if (SUCCEEDED(hr)) m_cursor += size;
  return hr;
}

HRESULT VlxImageFormatPSD::AppendU16(std::uint16_t v) {
  BYTE b[2];
  PutBE(b, v, 2);
  return Append(b, 2);
}

HRESULT VlxImageFormatPSD::AppendU32(std::uint32_t v) {
  BYTE b[4];
  PutBE(b, v, 4);
  return Append(b, 4);
}

HRESULT VlxImageFormatPSD::Create(const char* path, std::uint32_t width, std::uint32_t height,
                                  int reserved, int colourMode, int bytesPerPixel,
                                  std::uint32_t xResolution, std::uint32_t yResolution,
                                  const char* creator) {
  // Only one document can be open at a time. Mode 1 needs at least 3 bytes per pixel and mode 2 at
  // least 4, with at most 64 either way.
  if (m_file || !path) return E_FAIL;
  if (width == 0 || height == 0 || (colourMode != 1 && colourMode != 2) ||
      bytesPerPixel < (colourMode == 1 ? 3 : 4) || bytesPerPixel > 64) {
    return E_INVALIDARG;
  }
  m_imageDataBegun = 0;  // an object used again starts a new document
  m_imageDataOffset = 0;
  m_width = width;
  m_height = height;
  m_reserved = reserved;
  m_colourMode = colourMode;
  m_bytesPerPixel = bytesPerPixel;
  m_xResolution = xResolution;
  m_yResolution = yResolution;
  std::snprintf(m_creator, sizeof m_creator, "%s", creator ? creator : "");
  // The file replaces the target only when Close finishes it.
  m_file = new (std::nothrow)
      VlxRawFile(path, GENERIC_WRITE, m_createNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  // With m_createNew the file is opened as CREATE_NEW, which fails when the target already exists;
  // otherwise CREATE_ALWAYS is used.
  if (!m_file) return E_OUTOFMEMORY;
  if (!m_file->Open()) {
    delete m_file;
    m_file = nullptr;
    return E_FAIL;
  }
  m_error = S_OK;
  m_cursor = 0;
  m_filePosition = 0;

  // Bytes 6 to 11 stay zero. The version field is 2 for a large document and 1 otherwise, depth is
  // 8 bits, and the colour mode field is 3 for mode 1 and 4 for mode 2.
  BYTE header[26] = {'8', 'B', 'P', 'S'};
  PutBE(header + 4, m_largeDocument == 1 ? 2 : 1, 2);
  PutBE(header + 12, Channels(), 2);
  PutBE(header + 14, height, 4);
  PutBE(header + 18, width, 4);
  PutBE(header + 22, 8, 2);
  PutBE(header + 24, colourMode == 1 ? 3 : 4, 2);
  // The results of these appends are not checked, because m_error keeps the first failure and
  // Create returns it.
  Append(header, sizeof header);
  AppendU32(0);  // no colour mode data
  {
    // The image resources length covers everything WriteResolutionInfo appends, and the inner
    // block limits the section to that call.
    SectionLength resources(*this, 4, 0);
    WriteResolutionInfo();
  }
  return m_error;
}

// Appends one resource block: signature, id, a name section padded to even length, then a 4-byte
// data length padded to even. When dataPosition is given, the cursor jumps there before the data
// is appended.
HRESULT VlxImageFormatPSD::WriteImageResource(std::uint16_t id, const char* name,
                                              const void* data, std::uint32_t size,
                                              const std::uint64_t* dataPosition) {
  Append("8BIM", 4);
  AppendU16(id);
  {
    SectionLength nameLength(*this, 1, 2);
    const std::size_t length = name ? std::strlen(name) : 0;
    if (length == 0) {
      static const BYTE empty[2] = {};
      Append(empty, 2);
    } else {
      Append(name, std::min<std::size_t>(length, 254) + 1);
    }
  }
  SectionLength dataLength(*this, 4, 2);
  if (dataPosition) m_cursor = *dataPosition;
  if (size > 0) Append(data, size);
  dataLength.Close();
  return m_error;
}

HRESULT VlxImageFormatPSD::WriteResolutionInfo() {
  BYTE info[16];
  PutBE(info, FixedResolution(m_xResolution), 4);
  PutBE(info + 4, 1, 2);  // pixels per inch
  PutBE(info + 6, 2, 2);  // width shown in centimetres
  PutBE(info + 8, FixedResolution(m_yResolution), 4);
  PutBE(info + 12, 1, 2);
  PutBE(info + 14, 2, 2);
  // Resource 1005 holds the horizontal half, then the vertical half, each a 16.16 resolution
  // followed by two unit fields.
  return WriteImageResource(1005, "", info, sizeof info);
}

HRESULT VlxImageFormatPSD::WriteLayerInfo() {
  // An empty layer info section consists only of its length field, which holds 0 and is 8 bytes
  // wide for a large document.
  SectionLength layerInfo(*this, m_largeDocument == 1 ? 8 : 4, 2);
  layerInfo.Close();
  return m_error;
}

HRESULT VlxImageFormatPSD::WriteEmptySection() {
  SectionLength empty(*this, 4, 0);
  empty.Close();
  return m_error;
}

HRESULT VlxImageFormatPSD::WriteBlendingRanges() {
  SectionLength ranges(*this, 4, 0);
  // Channels() + 2 pairs of source and destination ranges, all the same four bytes.
  static const BYTE passAll[4] = {0x00, 0x00, 0xFF, 0xFF};
  for (std::uint32_t i = 0; i < Channels() + 2; ++i) {
    Append(passAll, 4);  // source range
    Append(passAll, 4);  // destination range
  }
  ranges.Close();
  return m_error;
}

// Runs its writes once. The flag is set before any write, so a second call, even after a failure,
// only returns the sticky error.
HRESULT VlxImageFormatPSD::BeginImageData() {
  if (!m_file) return E_FAIL;
  if (m_imageDataBegun) return m_error;
  m_imageDataBegun = 1;
  {
    SectionLength layerAndMask(*this, m_largeDocument == 1 ? 8 : 4, 0);
    WriteLayerInfo();
    WriteEmptySection();  // global layer mask info
  }
  AppendU16(0);  // raw image data
  // Image data begins right after the compression field, and WriteRect positions every row from
  // this offset.
  m_imageDataOffset = m_cursor;
  if (FAILED(m_error)) return m_error;

  // Zero the planes first: rows may then come in any order, and a disk too
  // small for the document fails here rather than half-way.
  const std::uint64_t plane = std::uint64_t(m_width) * m_height;
  // One zero buffer serves every piece. For example, a 1000 × 1000 document has 1000000-byte
  // planes, each written in one piece per channel; planes larger than kZeroPiece go out in
  // kZeroPiece chunks.
  const std::uint64_t piece = std::min(plane, kZeroPiece);
  std::unique_ptr<BYTE[]> zeros(new (std::nothrow) BYTE[piece]());
  if (!zeros) return m_error = E_OUTOFMEMORY;
  for (std::uint32_t c = 0; c < Channels(); ++c) {
    for (std::uint64_t done = 0; done < plane;) {
      const std::uint64_t n = std::min(piece, plane - done);
      HRESULT hr = Append(zeros.get(), n);
      if (FAILED(hr)) return hr;
      done += n;
    }
  }
  return S_OK;
}

HRESULT VlxImageFormatPSD::WriteRect(int layerIndex, const RECT& rect, const void* pixels,
                                     int pitch) {
  if (!m_file) return E_FAIL;
  if (FAILED(m_error)) return m_error;
  // The rect must be non-empty and lie inside the document. Pixels are needed only for layer -1.
  if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
      std::uint32_t(rect.right) > m_width || std::uint32_t(rect.bottom) > m_height ||
      (layerIndex == -1 && !pixels)) {
    return E_INVALIDARG;
  }
  HRESULT hr = BeginImageData();
  // Only layer index -1 writes pixels; any other index just makes sure image data has begun.
  if (FAILED(hr) || layerIndex != -1) return hr;

  const std::uint32_t n = std::uint32_t(rect.right - rect.left);
  std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[n]);
  if (!row) return E_OUTOFMEMORY;
  const std::uint64_t plane = std::uint64_t(m_width) * m_height;
  const BYTE* base = static_cast<const BYTE*>(pixels);
  const bool invert = m_colourMode == 2;
  for (std::uint32_t c = 0; c < Channels(); ++c) {
    for (std::int64_t j = 0; j < rect.bottom - rect.top; ++j) {
      // Source pixels are interleaved, m_bytesPerPixel bytes each with channel c at byte c, and
      // pitch bytes per row. Each row of one channel is gathered into a planar row.
      const BYTE* src = base + j * pitch + std::int64_t(rect.left) * m_bytesPerPixel + c;
      for (std::uint32_t i = 0; i < n; ++i, src += m_bytesPerPixel) {
        // Mode 2 stores each channel inverted, so 0 becomes 255.
        row[i] = invert ? BYTE(255 - *src) : *src;
      }
      // For width 100 and height 50 (plane 5000), channel 1, top 2 and left 3, the first row goes
      // at offset + 5000 + 200 + 3.
      const std::uint64_t pos = m_imageDataOffset + plane * c +
                                std::uint64_t(m_width) * std::uint64_t(rect.top + j) +
                                std::uint64_t(rect.left);
      hr = WriteAt(pos, row.get(), n);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT VlxImageFormatPSD::Close() {
  if (!m_file) return E_FAIL;
  // A document closed before any row came still gets its image data, so
  // that what is left is a complete file.
  HRESULT hr = BeginImageData();
  // A failure anywhere in the document, kept in m_error, leads to Abandon.
  if (SUCCEEDED(hr)) {
    hr = m_file->Finish();  // syncs, closes and renames over the target
  } else {
    m_file->Abandon();  // the target keeps what it was
  }
  // Clearing m_file lets the object Create another document.
  delete m_file;
  m_file = nullptr;
  return hr;
}

HRESULT VlxImageFormatPSD::AddLayer(const RECT& rect, const char* name, std::uint16_t value) {
  if (m_imageDataBegun) return E_FAIL;
  Layer layer;
  // Zeroing first leaves every byte past the name at 0; snprintf cuts the name to fit layer.name.
  std::memset(&layer, 0, sizeof layer);
  layer.left = rect.left;
  layer.top = rect.top;
  layer.right = rect.right;
  layer.bottom = rect.bottom;
  std::snprintf(layer.name, sizeof layer.name, "%s", name ? name : "");
  layer.value = value;
  try {
    m_layers.Add(layer);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT VlxImageFormatPSD::GetLayerName(std::uint32_t index, char* name) const {
  if (index >= m_layers.GetCount()) return E_INVALIDARG;
  // Copies the whole name buffer, so name must hold sizeof Layer::name bytes.
  std::memcpy(name, m_layers[index].name, sizeof m_layers[index].name);
  return S_OK;
}
