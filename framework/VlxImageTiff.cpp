/*
 * Writes and reads uncompressed, little-endian, 8-bit RGB or CMYK TIFF files with one image
 * directory. Create lays out a fixed head (header, resolution rationals, software text, bit
 * counts, date) and fixes where the pixel data starts; WriteRect and WriteStrip then write rows in
 * place at that offset in any order, and Close through FinishWriting appends the strip tables and
 * directory after the data, patches the header's directory offset and only then lets the file
 * replace its target. Open parses and checks the directory so ReadRect can seek straight to any
 * row of any strip. m_position caches the file position to skip seeks, and m_error keeps the first
 * write failure so every later write returns it.
 */
#include "framework/VlxImageTiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "framework/VlxRawFile.h"
#include "framework/VlxRectEdges.h"

namespace {

// TIFF tag numbers; the writer emits fourteen of them and the reader interprets those it needs,
// keeping the rest in the table.
enum : std::uint16_t {
  kTagNewSubfileType = 254,
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagStripOffsets = 273,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagPlanarConfiguration = 284,
  kTagSoftware = 305,
  kTagDateTime = 306,
};

// Create adds 12 entries and FinishWriting adds StripOffsets and StripByteCounts, giving 14.
constexpr std::uint32_t kEntriesWritten = 14;
// 2-byte entry count + 14 entries of 12 bytes + 4-byte next-directory offset = 174 bytes, used
// when Create checks the final file size.
constexpr std::uint64_t kDirectorySize = 2 + kEntriesWritten * 12 + 4;
// A directory larger than this is not one of ours nor a sane baseline TIFF.
constexpr std::uint32_t kMaxEntriesRead = 1024;
// Offsets in the file are 32-bit.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;
// Reads and writes go to the file in pieces no larger than this.
constexpr std::uint64_t kMaxPiece = 1u << 30;

// Little-endian helpers, matching the "II" byte order the header declares.
void PutU16(BYTE* p, std::uint16_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void PutU32(BYTE* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
std::uint16_t GetU16(const BYTE* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t GetU32(const BYTE* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Any kind other than RGB counts as CMYK here; callers have already refused other kinds.
std::uint32_t SamplesOf(int colourKind) { return colourKind == VlxColourKind_Rgb ? 3 : 4; }

}  // namespace

VlxImageTiff::VlxImageTiff() = default;

VlxImageTiff::~VlxImageTiff() {
  if (m_file) Close();
}

// Clears what describes one image so an object can Create or Open again; m_file and m_position are
// left to the callers.
void VlxImageTiff::ResetImage() {
  m_table.Clear();
  m_stripOffsets.clear();
  m_stripByteCounts.clear();
  m_width = m_height = m_rowsPerStrip = m_xDpi = m_yDpi = 0;
  m_colourKind = VlxColourKind_Unknown;
  m_writing = 0;
  m_error = S_OK;
  m_nextRow = 0;
}

std::uint32_t VlxImageTiff::BytesPerPixel() const {
  switch (m_colourKind) {
    case VlxColourKind_Rgb: return 3;
    case VlxColourKind_Cmyk: return 4;
    default: return 0;
  }
}

// Same resolution both ways.
HRESULT VlxImageTiff::CreateUniformDpi(const char* path, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t rowsPerStrip,
                                       std::uint32_t dpi, const char* creator, int reserved,
                                       int colourKind) {
  return Create(path, width, height, rowsPerStrip, dpi, dpi, creator, reserved, colourKind);
}

HRESULT VlxImageTiff::Create(const char* path, std::uint32_t width, std::uint32_t height,
                             std::uint32_t rowsPerStrip, std::uint32_t xDpi,
                             std::uint32_t yDpi, const char* creator, int reserved,
                             int colourKind) {
  // One file at a time: a second Create before Close, or one after Open, refuses.
  if (m_file || !path) return E_FAIL;
  if (width == 0 || height == 0 || rowsPerStrip == 0 ||
      (colourKind != VlxColourKind_Rgb && colourKind != VlxColourKind_Cmyk)) {
    return E_INVALIDARG;
  }
  ResetImage();
  m_width = width;
  m_height = height;
  // Clamped so a single tall strip never claims more rows than the image has.
  m_rowsPerStrip = std::min(rowsPerStrip, height);
  m_xDpi = xDpi;
  m_yDpi = yDpi;
  std::snprintf(m_software, sizeof m_software, "%s", creator ? creator : "");
  m_reserved = reserved;
  m_colourKind = colourKind;
  m_writing = 0;

  const std::uint32_t samples = SamplesOf(colourKind);
  // The software text with its zero byte; the ASCII count includes the zero.
  const std::uint32_t softwareCount = std::uint32_t(std::strlen(m_software)) + 1;
  // Example: empty creator, RGB: software at 24 with count 1, bit counts at 25, date at 31, pixel
  // data at 51.
  const std::uint32_t bitsOffset = 24 + softwareCount;
  const std::uint32_t dateOffset = bitsOffset + 2 * samples;
  m_dataOffset = dateOffset + 20;
  // Rounded up: 10 rows in strips of 4 makes 3 strips.
  const std::uint64_t strips = (std::uint64_t(height) + m_rowsPerStrip - 1) / m_rowsPerStrip;
  // Strip tables take 8 bytes a strip only when there are two or more strips, mirroring
  // FinishWriting; offsets in the file must fit 32 bits.
  const std::uint64_t fileSize = m_dataOffset + std::uint64_t(width) * height * samples +
                                 (strips >= 2 ? 8 * strips : 0) + kDirectorySize;
  if (fileSize > kMaxFileSize) return E_INVALIDARG;

  // The file replaces the target only when Close finishes it.
  m_file = new (std::nothrow)
      VlxRawFile(path, GENERIC_WRITE, m_createNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (!m_file) return E_OUTOFMEMORY;
  if (!m_file->Open()) return E_FAIL;
  m_position = 0;
  m_error = S_OK;

  // Room for the 24 fixed bytes, the software text, up to four 2-byte bit counts and the 20-byte
  // date.
  BYTE head[24 + 512 + 8 + 20];
  head[0] = 'I';
  head[1] = 'I';
  PutU16(head + 2, 42);
  // Placeholder for the directory offset; FinishWriting replaces it once the directory is written
  // after the data.
  PutU32(head + 4, 0xFFFFFFFFu);
  // Rationals xDpi/1 at 8 and yDpi/1 at 16, which the resolution entries point at.
  PutU32(head + 8, xDpi);
  PutU32(head + 12, 1);
  PutU32(head + 16, yDpi);
  PutU32(head + 20, 1);
  std::memcpy(head + 24, m_software, softwareCount);
  for (std::uint32_t i = 0; i < samples; ++i) PutU16(head + bitsOffset + 2 * i, 8);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  // The modulo keeps each field within its width, so the text is always 19 characters plus its
  // zero, exactly the 20 bytes copied.
  std::snprintf(date, sizeof date, "%04d:%02d:%02d %02d:%02d:%02d", (local.tm_year + 1900) % 10000,
                (local.tm_mon + 1) % 100, local.tm_mday % 100, local.tm_hour % 100,
                local.tm_min % 100, local.tm_sec % 100);
  std::memcpy(head + dateOffset, date, 20);

  try {
    // Entries whose data fits 4 bytes carry the value itself; the others (rationals, software, bit
    // counts, date) carry the offset into the head built above.
    m_table.AddEntry({kTagNewSubfileType, TDT_LONG, 1, 0});
    m_table.AddEntry({kTagImageWidth, TDT_LONG, 1, width});
    m_table.AddEntry({kTagImageLength, TDT_LONG, 1, height});
    m_table.AddEntry({kTagCompression, TDT_SHORT, 1, 1});
    // Photometric 2 is RGB and 5 is separated (CMYK) in TIFF.
    m_table.AddEntry({kTagPhotometric, TDT_SHORT, 1, colourKind == VlxColourKind_Rgb ? 2u : 5u});
    m_table.AddEntry({kTagRowsPerStrip, TDT_LONG, 1, m_rowsPerStrip});
    m_table.AddEntry({kTagXResolution, TDT_RATIONAL, 1, 8});
    m_table.AddEntry({kTagYResolution, TDT_RATIONAL, 1, 16});
    m_table.AddEntry({kTagSoftware, TDT_ASCII, softwareCount, 24});
    m_table.AddEntry({kTagBitsPerSample, TDT_SHORT, samples, bitsOffset});
    m_table.AddEntry({kTagSamplesPerPixel, TDT_SHORT, 1, samples});
    m_table.AddEntry({kTagDateTime, TDT_ASCII, 20, dateOffset});
  } catch (const std::bad_alloc&) {
    m_error = E_OUTOFMEMORY;
    return m_error;
  }
  // The head covers everything up to m_dataOffset; pixel rows start right after it.
  HRESULT hr = WriteAt(0, head, m_dataOffset);
  if (FAILED(hr)) return hr;
  // Only now may rows be written and Close finish the file.
  m_writing = 1;
  return S_OK;
}

HRESULT VlxImageTiff::WriteAt(std::uint64_t pos, const void* data, std::uint64_t size) {
  // Once a write has failed every later write returns that error, so Close knows the file is
  // incomplete.
  if (FAILED(m_error)) return m_error;
  // Seeks only when the cached position differs; consecutive writes continue without one.
  if (pos != m_position) {
    if (!m_file->Seek(LONGLONG(pos), nullptr, FILE_BEGIN)) {
      // After a failure the real position is unknown, so the next call must seek.
      m_position = UINT64_MAX;
      return m_error = E_FAIL;
    }
    m_position = pos;
  }
  const BYTE* p = static_cast<const BYTE*>(data);
  while (size > 0) {
    // Pieces of at most 1 GiB, so each size fits the DWORD that Write takes.
    const DWORD piece = DWORD(std::min(size, kMaxPiece));
    HRESULT hr = m_file->Write(p, piece, nullptr);
    if (FAILED(hr)) {
      m_position = UINT64_MAX;
      return m_error = hr;
    }
    p += piece;
    size -= piece;
    m_position += piece;
  }
  return S_OK;
}

HRESULT VlxImageTiff::ReadAt(std::uint64_t pos, void* data, std::uint64_t size) {
  // Both bounds are checked against the size read at Open so a wrong offset fails here instead of
  // reading past the end; written this way pos + size cannot overflow.
  if (pos > m_fileSize || size > m_fileSize - pos) return E_FAIL;
  if (pos != m_position) {
    if (!m_file->Seek(LONGLONG(pos), nullptr, FILE_BEGIN)) {
      m_position = UINT64_MAX;
      return E_FAIL;
    }
    m_position = pos;
  }
  BYTE* p = static_cast<BYTE*>(data);
  while (size > 0) {
    const DWORD piece = DWORD(std::min(size, kMaxPiece));
    DWORD got = 0;
    // A short read counts as failure.
    if (FAILED(m_file->Read(p, piece, &got)) || got != piece) {
      m_position = UINT64_MAX;
      return E_FAIL;
    }
    p += piece;
    size -= piece;
    m_position += piece;
  }
  return S_OK;
}

HRESULT VlxImageTiff::WriteRows(const BYTE* pixels, std::int64_t pitch, std::uint32_t left,
                                std::uint32_t top, std::uint32_t right, std::uint32_t bottom) {
  // Rows sit back to back from m_dataOffset; example: width 5 RGB gives rowBytes 15, and a rect
  // with left 1, right 3 writes 6 bytes a row at m_dataOffset + y x 15 + 3.
  const std::uint64_t b = BytesPerPixel();
  const std::uint64_t rowBytes = std::uint64_t(m_width) * b;
  const std::uint64_t n = std::uint64_t(right - left) * b;
  // Only when the band spans full rows and the source rows have no gaps.
  if (n == rowBytes && pitch == std::int64_t(rowBytes)) {
    // Whole rows back to back in memory: the band is one write.
    return WriteAt(m_dataOffset + top * rowBytes, pixels, n * (bottom - top));
  }
  for (std::uint32_t y = top; y < bottom; ++y) {
    HRESULT hr = WriteAt(m_dataOffset + y * rowBytes + left * b,
                         pixels + std::int64_t(y - top) * pitch, n);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT VlxImageTiff::WriteRect(const void* pixels, int pitch, const RECT& rect) {
  if (!m_file || !m_writing) return E_FAIL;
  if (FAILED(m_error)) return m_error;
  if (!pixels || rect.left < 0 || rect.top < 0 || rect.left >= rect.right ||
      rect.top >= rect.bottom || std::uint32_t(rect.right) > m_width ||
      std::uint32_t(rect.bottom) > m_height) {
    return E_INVALIDARG;
  }
  HRESULT hr = WriteRows(static_cast<const BYTE*>(pixels), pitch, rect.left, rect.top,
                         rect.right, rect.bottom);
  // A later WriteStrip continues from the row after this rectangle's bottom.
  if (SUCCEEDED(hr)) m_nextRow = std::uint32_t(rect.bottom);
  return hr;
}

HRESULT VlxImageTiff::WriteStrip(const void* bytes, std::uint32_t size) {
  if (!m_file || !m_writing) return E_FAIL;
  if (FAILED(m_error)) return m_error;
  const std::uint64_t rowBytes = std::uint64_t(m_width) * BytesPerPixel();
  // Whole rows only, and no more than the rows left after m_nextRow; example: width 10 RGB makes
  // rowBytes 30, so size 90 writes 3 rows.
  if (!bytes || size == 0 || size % rowBytes != 0 || size / rowBytes > m_height - m_nextRow) {
    return E_INVALIDARG;
  }
  const std::uint32_t rows = std::uint32_t(size / rowBytes);
  HRESULT hr = WriteRows(static_cast<const BYTE*>(bytes), std::int64_t(rowBytes), 0, m_nextRow,
                         m_width, m_nextRow + rows);
  if (SUCCEEDED(hr)) m_nextRow += rows;
  return hr;
}

HRESULT VlxImageTiff::FinishWriting() {
  // A failed write leaves the file incomplete, so no directory is written.
  if (FAILED(m_error)) return m_error;
  const std::uint64_t rowBytes = std::uint64_t(m_width) * BytesPerPixel();
  const std::uint32_t strips = (m_height + m_rowsPerStrip - 1) / m_rowsPerStrip;
  // The strips are the image's rows cut every RowsPerStrip rows, whatever
  // bands the caller wrote: that is how every reader finds them.
  const std::uint64_t dataEnd = m_dataOffset + rowBytes * m_height;
  std::vector<BYTE> tail;
  try {
    m_stripOffsets.resize(strips);
    m_stripByteCounts.resize(strips);
    // Example: height 10 with 4 rows a strip gives strips of 4, 4 and 2 rows at m_dataOffset, + 4
    // x rowBytes and + 8 x rowBytes; the uint32 casts hold because Create capped the file at 32
    // bits.
    for (std::uint32_t k = 0; k < strips; ++k) {
      const std::uint32_t first = k * m_rowsPerStrip;
      const std::uint32_t rows = std::min(m_rowsPerStrip, m_height - first);
      m_stripOffsets[k] = std::uint32_t(m_dataOffset + first * rowBytes);
      m_stripByteCounts[k] = std::uint32_t(rows * rowBytes);
    }
    // With one strip the offset and byte count fit inside the entries themselves.
    if (strips == 1) {
      m_table.AddEntry({kTagStripOffsets, TDT_LONG, 1, m_stripOffsets[0]});
      m_table.AddEntry({kTagStripByteCounts, TDT_LONG, 1, m_stripByteCounts[0]});
    } else {
      // With several, the entries point at tables written right after the pixel data: offsets
      // first, then byte counts 4 x strips bytes later.
      m_table.AddEntry({kTagStripOffsets, TDT_LONG, strips, std::uint32_t(dataEnd)});
      m_table.AddEntry({kTagStripByteCounts, TDT_LONG, strips, std::uint32_t(dataEnd + 4 * strips)});
    }
    // Tables, if any, then the directory: entry count, 12 bytes an entry, 4-byte next offset.
    tail.resize((strips >= 2 ? 8 * std::size_t(strips) : 0) + 2 + 12 * m_table.GetEntryCount() + 4);
  } catch (const std::bad_alloc&) {
    return m_error = E_OUTOFMEMORY;
  }
  BYTE* p = tail.data();
  if (strips >= 2) {
    for (std::uint32_t k = 0; k < strips; ++k, p += 4) PutU32(p, m_stripOffsets[k]);
    for (std::uint32_t k = 0; k < strips; ++k, p += 4) PutU32(p, m_stripByteCounts[k]);
  }
  const std::uint32_t directoryOffset = std::uint32_t(dataEnd + (p - tail.data()));
  PutU16(p, std::uint16_t(m_table.GetEntryCount()));
  p += 2;
  for (std::uint32_t i = 0; i < m_table.GetEntryCount(); ++i, p += 12) {
    const TDT_Element& e = m_table.GetEntry(i);
    PutU16(p, e.tag);
    PutU16(p + 2, e.type);
    PutU32(p + 4, e.count);
    // A single SHORT sits in the first two bytes of the value field with the other two zeroed;
    // longer values do not fit 4 bytes and carry an offset instead.
    if (e.type == TDT_SHORT && e.count == 1) {
      PutU16(p + 8, std::uint16_t(e.value));
      PutU16(p + 10, 0);
    } else {
      PutU32(p + 8, e.value);
    }
  }
  // Zero next-directory offset: the file holds one image.
  PutU32(p, 0);
  HRESULT hr = WriteAt(dataEnd, tail.data(), tail.size());
  if (FAILED(hr)) return hr;
  BYTE patch[4];
  PutU32(patch, directoryOffset);
  // The header is patched last, so it never points at a directory that is not yet fully written.
  return WriteAt(4, patch, 4);
}

HRESULT VlxImageTiff::Close() {
  if (!m_file) return E_FAIL;
  HRESULT hr = S_OK;
  // A file that failed to open is only deleted.
  if (m_file->IsOpen()) {
    if (m_writing) {
      hr = FinishWriting();
      if (SUCCEEDED(hr)) {
        hr = m_file->Finish();  // syncs, closes and renames over the target
      } else {
        m_file->Abandon();  // the target keeps what it was
      }
    } else {
      // Opened for reading: nothing to finish.
      m_file->Close();
    }
  }
  // The object is reset whatever happened, so Create or Open can run again.
  delete m_file;
  m_file = nullptr;
  m_writing = 0;
  return hr;
}

HRESULT VlxImageTiff::Open(const char* path) {
  // Like Create, one file at a time; a file left from a failed Open stays until Close.
  if (m_file || !path) return E_FAIL;
  ResetImage();
  m_file = new (std::nothrow) VlxRawFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (!m_file) return E_OUTOFMEMORY;
  if (!m_file->Open()) return E_FAIL;
  m_position = 0;
  m_fileSize = m_file->GetSize();
  HRESULT hr;
  try {
    // ReadDirectory allocates as it goes, so out of memory is caught here.
    hr = ReadDirectory();
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // With strip offsets empty, ReadRect refuses this file.
  if (FAILED(hr)) {
    m_colourKind = VlxColourKind_Unknown;
    m_stripOffsets.clear();
    m_stripByteCounts.clear();
  }
  return hr;
}

HRESULT VlxImageTiff::ReadValues(const TDT_Element& e, std::vector<std::uint32_t>& out) {
  out.clear();
  // Only SHORT and LONG lists are read; anything else fails.
  const std::uint32_t size = e.type == TDT_SHORT ? 2 : e.type == TDT_LONG ? 4 : 0;
  if (size == 0 || e.count == 0) return E_FAIL;
  const std::uint64_t length = std::uint64_t(e.count) * size;
  // Bound the values by the file before allocating anything for them.
  if (length > 4 && (e.value > m_fileSize || length > m_fileSize - e.value)) return E_FAIL;
  std::vector<BYTE> bytes(std::max<std::uint64_t>(length, 4));
  if (length <= 4) {
    // Values of 4 bytes or fewer are the entry's value field itself; writing it back little-endian
    // lets the loop below read one or two SHORTs or one LONG from it alike.
    PutU32(bytes.data(), e.value);  // the value bytes themselves
  } else {
    HRESULT hr = ReadAt(e.value, bytes.data(), length);
    if (FAILED(hr)) return hr;
  }
  out.resize(e.count);
  for (std::uint32_t i = 0; i < e.count; ++i) {
    out[i] = size == 2 ? GetU16(&bytes[2 * std::size_t(i)]) : GetU32(&bytes[4 * std::size_t(i)]);
  }
  return S_OK;
}

HRESULT VlxImageTiff::ReadDirectory() {
  BYTE head[8];
  if (FAILED(ReadAt(0, head, 8))) return E_FAIL;
  // Only little-endian ("II") files with the TIFF 42 marker are read.
  if (GetU16(head) != 0x4949 || GetU16(head + 2) != 42) return E_FAIL;
  const std::uint64_t ifd = GetU32(head + 4);
  BYTE countBytes[2];
  // An offset below 8 would point into the header itself.
  if (ifd < 8 || FAILED(ReadAt(ifd, countBytes, 2))) return E_FAIL;
  const std::uint32_t count = GetU16(countBytes);
  // Zero entries or more than the limit fails before the entries are allocated.
  if (count == 0 || count > kMaxEntriesRead) return E_FAIL;
  std::vector<BYTE> entries(std::size_t(count) * 12 + 4);
  if (FAILED(ReadAt(ifd + 2, entries.data(), entries.size()))) return E_FAIL;
  // A second image is not one of the files this reader is for.
  if (GetU32(&entries[std::size_t(count) * 12]) != 0) return E_FAIL;

  bool haveWidth = false, haveHeight = false, haveBits = false;
  // Defaults when a tag is absent: one sample, and rows a strip large enough that the whole image
  // is one strip once clamped to the height.
  std::uint32_t samples = 1, rowsPerStrip = 0xFFFFFFFFu, bitsCount = 0;
  std::vector<std::uint32_t> v;
  for (std::uint32_t i = 0; i < count; ++i) {
    const BYTE* p = &entries[std::size_t(i) * 12];
    const TDT_Element e{GetU16(p), GetU16(p + 2), GetU32(p + 4), GetU32(p + 8)};
    // Every entry is kept in the table, whether or not it is interpreted.
    m_table.AddEntry(e);
    switch (e.tag) {
      case kTagImageWidth:
      case kTagImageLength:
      case kTagBitsPerSample:
      case kTagCompression:
      case kTagPhotometric:
      case kTagSamplesPerPixel:
      case kTagRowsPerStrip:
      case kTagPlanarConfiguration:
      case kTagStripOffsets:
      case kTagStripByteCounts:
        // ReadValues fails on a zero count, so v[0] below always exists.
        if (FAILED(ReadValues(e, v))) return E_FAIL;
        break;
      case kTagXResolution:
      case kTagYResolution: {
        BYTE rational[8];
        if (e.type != TDT_RATIONAL || e.count < 1 || FAILED(ReadAt(e.value, rational, 8))) {
          return E_FAIL;
        }
        (e.tag == kTagXResolution ? m_xDpi : m_yDpi) = GetU32(rational);
        continue;
      }
      default:
        continue;  // kept in the table only
    }
    switch (e.tag) {
      case kTagImageWidth: m_width = v[0]; haveWidth = true; break;
      case kTagImageLength: m_height = v[0]; haveHeight = true; break;
      case kTagBitsPerSample:
        // At least three 8-bit samples; the count must later match the colour kind.
        if (e.type != TDT_SHORT || v.size() < 3) return E_FAIL;
        for (std::uint32_t bits : v) {
          if (bits != 8) return E_FAIL;
        }
        bitsCount = std::uint32_t(v.size());
        haveBits = true;
        break;
      case kTagCompression:
        if (v[0] != 1) return E_FAIL;  // compressed strips cannot be read as rows
        break;
      case kTagPhotometric:
        // Any other photometric value leaves the kind unknown.
        if (v[0] == 2) m_colourKind = VlxColourKind_Rgb;
        if (v[0] == 5) m_colourKind = VlxColourKind_Cmyk;
        break;
      case kTagSamplesPerPixel: samples = v[0]; break;
      case kTagRowsPerStrip: rowsPerStrip = v[0]; break;
      case kTagPlanarConfiguration:
        if (v[0] != 1) return E_FAIL;
        break;
      case kTagStripOffsets: m_stripOffsets = v; break;
      case kTagStripByteCounts: m_stripByteCounts = v; break;
    }
  }
  if (!haveWidth || !haveHeight || !haveBits || m_width == 0 || m_height == 0) return E_FAIL;
  if (rowsPerStrip == 0) return E_FAIL;
  m_rowsPerStrip = std::min(rowsPerStrip, m_height);
  // An unknown kind still opens, but BytesPerPixel is 0, so ReadRect refuses.
  if (m_colourKind == VlxColourKind_Unknown) return S_OK;  // ReadRect refuses such files

  // The pixels must be exactly what the colour kind says, and every strip
  // must lie inside the file with all of its rows.
  const std::uint32_t b = BytesPerPixel();
  // RGB needs exactly 3 samples and 3 bit counts, CMYK 4 and 4.
  if (samples != b || bitsCount != b) return E_FAIL;
  const std::uint64_t strips = (std::uint64_t(m_height) + m_rowsPerStrip - 1) / m_rowsPerStrip;
  if (m_stripOffsets.size() != strips || m_stripByteCounts.size() != strips) return E_FAIL;
  const std::uint64_t rowBytes = std::uint64_t(m_width) * b;
  for (std::uint64_t k = 0; k < strips; ++k) {
    const std::uint64_t rows = std::min<std::uint64_t>(m_rowsPerStrip, m_height - k * m_rowsPerStrip);
    const std::uint64_t need = rows * rowBytes;
    // Each strip must hold all its rows and end inside the file; the offset is widened to 64 bits
    // before adding, so the sum cannot wrap.
    if (m_stripByteCounts[k] < need || m_stripOffsets[k] + need > m_fileSize) return E_FAIL;
  }
  return S_OK;
}

HRESULT VlxImageTiff::ReadRect(void* dst, int pitch, const RECT& rect, int type) {
  // Only files opened for reading whose directory checked out.
  if (!m_file || m_writing || !m_file->IsOpen() || m_stripOffsets.empty()) return E_FAIL;
  if (type < VlxPixelType_Raw || type > VlxPixelType_00KA || !dst) return E_INVALIDARG;
  const std::uint32_t b = BytesPerPixel();
  if (b == 0) return E_FAIL;
  // Raw keeps the file's own pixel size; other types take the size PixelTypeSize gives.
  const std::uint32_t d = type == VlxPixelType_Raw ? b : PixelTypeSize(type);
  const std::int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  const std::int64_t x1 = std::min<std::int64_t>(right, m_width);
  const std::int64_t y1 = std::min<std::int64_t>(bottom, m_height);
  // The rectangle is clipped to the image; it may reach outside it but must cover at least one
  // pixel of it.
  if (x0 >= x1 || y0 >= y1) return E_INVALIDARG;  // the rectangle misses the image

  const std::uint64_t n = std::uint64_t(x1 - x0);
  std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[n * b]);
  if (!row) return E_OUTOFMEMORY;
  BYTE* out = static_cast<BYTE*>(dst);
  // dst is addressed from the requested rectangle's top-left, not the clipped one.
  auto rowAt = [&](std::int64_t y) { return out + (y - top) * std::int64_t(pitch); };
  const std::uint64_t rowBytes = std::uint64_t(m_width) * b;
  for (std::int64_t y = y0; y < y1; ++y) {
    // Example: 4 rows a strip, y 6 is row 2 of strip 1, read from that strip's offset + 2 x
    // rowBytes + x0 x bytes a pixel.
    const std::uint64_t strip = std::uint64_t(y) / m_rowsPerStrip;
    const std::uint64_t pos = m_stripOffsets[strip] +
                              (std::uint64_t(y) % m_rowsPerStrip) * rowBytes + std::uint64_t(x0) * b;
    if (FAILED(ReadAt(pos, row.get(), n * b))) return E_FAIL;
    // Converted pixels land at column x0 - left of the output row; example: rect.left -2 puts
    // image column 0 two pixels in.
    ConvertPixelRow(rowAt(y) + (x0 - left) * d, type, row.get(), m_colourKind, FALSE,
                    std::uint32_t(n), TRUE);
  }
  // Receives both the requested rectangle and the clipped one read from the file.
  VlxRepeatRectEdges(out, pitch, d, left, top, right, bottom, x0, y0, x1, y1);
  return S_OK;
}
