/*
 * Writes caller pixel bands into one result file of the chosen kind, each file opened at the name
 * its staging gives for the final path. Create checks the sizes and opens the file. For a TIFF it
 * first plans how many rows a part holds. WriteRows sends each band to the open TIFF part, the PSD
 * or PSB writer, or the in-memory JPS image. Finish closes or encodes the file, then commits or
 * discards a staging of the writer's own. Fail keeps the first failure, which every later
 * WriteRows returns, so calls go Create, any WriteRows, then Finish, which the destructor repeats.
 */
#include "convert/ResultWriter.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "convert/ResultFileName.h"
#include "convert/ResultStaging.h"
#include "framework/VlxImageFormatPSD.h"
#include "framework/VlxImageTiff.h"
#include "model/SVImageFile.h"

namespace {
std::atomic<std::uint64_t> g_tiffPartLimit{ResultWriter::kTiffPartLimit};
// Numbers the writers that stage their own files, apart from the runs'
// numbers, so that no two of them share a staging name.
std::atomic<std::uint32_t> g_ownStagingCounter{0x80000000u};
}  // namespace

// Only the last four characters count: ".jps" alone is kind 1, while "jps", "a.jpsx" and "y.tiff"
// give 0.
int GetResultFileKind(const char* name) {
  if (!name) return 0;
  const std::size_t length = std::strlen(name);
  if (length < 4) return 0;
  const char* ext = name + length - 4;
  if (strcasecmp(ext, ".jps") == 0) return 1;
  if (strcasecmp(ext, ".psd") == 0) return 2;
  if (strcasecmp(ext, ".psb") == 0) return 3;
  if (strcasecmp(ext, ".gif") == 0) return 4;
  return 0;
}

void ResultWriter::SetTiffPartLimitForTesting(std::uint64_t bytes) {
  g_tiffPartLimit = bytes ? bytes : kTiffPartLimit;
}

std::string ResultWriter::MakeTiffPartName(const std::string& base, std::uint32_t firstRow) {
  // The whole extension goes, whatever its length (".tiff" too), and a
  // name without one keeps every character.
  const std::size_t dot = FindFileExtension(base);
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  char suffix[32];
  // %05u pads to five digits and widens past them, so row 7 gives "_line_00007.tif". The 32 bytes
  // hold any 32-bit row number.
  std::snprintf(suffix, sizeof suffix, "_line_%05u.tif", firstRow);
  return stem + suffix;
}

// m_ownStaging is declared before m_staging, so it already exists when m_staging takes its
// pointer. Each writer without a run's staging takes a fresh number from g_ownStagingCounter.
ResultWriter::ResultWriter(std::int32_t kind, const char* path, std::uint32_t width,
                           std::uint32_t height, std::uint32_t rowsPerStrip, std::uint32_t dpiX,
                           std::uint32_t dpiY, int /*reserved*/, const char* creator,
                           std::int32_t colourMode, ResultStaging* staging)
    : m_kind(kind),
      m_currentPath(path ? path : ""),
      m_width(width),
      m_partHeight(height),
      m_basePath(path ? path : ""),
      m_totalHeight(height),
      m_dpiX(dpiX),
      m_dpiY(dpiY),
      m_rowsPerStrip(rowsPerStrip),
      m_creator(creator ? std::string(creator).substr(0, 511) : std::string()),
      m_colourMode(colourMode),
      m_ownStaging(staging ? nullptr : std::make_unique<ResultStaging>(++g_ownStagingCounter)),
      m_staging(staging ? staging : m_ownStaging.get()) {}

ResultWriter::~ResultWriter() { Finish(); }

// Returns the kept first error, not hr: after E_INVALIDARG, a later STG_E_MEDIUMFULL still returns
// E_INVALIDARG.
HRESULT ResultWriter::Fail(HRESULT hr) {
  if (m_error == S_OK) m_error = hr;
  return m_error;
}

std::string ResultWriter::TargetOf(const std::string& finalPath) { return m_staging->Add(finalPath); }

HRESULT ResultWriter::Create() {
  // m_created is set before validation, so a rejected Create still counts as the one attempt. A
  // second call gives E_FAIL, or repeats the first failure.
  if (m_created) return m_error == S_OK ? E_FAIL : m_error;
  m_created = 1;
  if (m_width == 0 || m_totalHeight == 0 || m_basePath.empty()) return Fail(E_INVALIDARG);
  if (m_colourMode != kColourRGB && m_colourMode != kColourCMYK) return Fail(E_INVALIDARG);
  switch (m_kind) {
    case kTiff: {
      if (m_rowsPerStrip == 0) return Fail(E_INVALIDARG);
      // The part limit counts the bytes a pixel the rows really have, so a
      // CMYK part stays below the limit as an RGB one does.
      const std::uint64_t limit = g_tiffPartLimit;
      // Example: 100000 px RGB is 300000 bytes a row and 153600000 bytes a 512-row strip. 20
      // strips (10240 rows, 3072000000 bytes) stay below the 3221225472-byte limit; a 21st strip
      // would not.
      const std::uint64_t rowBytes = std::uint64_t(m_width) * BytesPerPixel();
      if (rowBytes >= limit) return Fail(E_INVALIDARG);
      std::uint64_t rows = 0;
      // Otherwise, with 40-byte CMYK rows, 4-row strips and limit 130, the else branch gives 129 /
      // 40 = 3 rows. Because rowBytes is below the limit, this is never 0.
      if (std::uint64_t(m_rowsPerStrip) * rowBytes < limit) {
        while ((rows + m_rowsPerStrip) * rowBytes < limit && rows < m_totalHeight)
          rows += m_rowsPerStrip;
      } else {
        // Not even one strip fits: as many whole rows as stay below.
        rows = (limit - 1) / rowBytes;
      }
      // The height check runs before a strip is added, so rows may overshoot: a 10000-row image
      // plans 10240 rows, clamped here to 10000.
      m_partHeight = rows > m_totalHeight ? m_totalHeight : std::uint32_t(rows);
      m_partStart = 0;
      m_currentPath = m_basePath;
      return CreateTiffPart();
    }
    case kJps: {
      m_jps = std::make_unique<SVImageFile>(0, 0, 0);
      // The whole JPS image lives in memory and is only encoded in Finish, so a full disk shows up
      // there, not in WriteRows.
      if (!m_jps->CreateBlank(m_width, m_totalHeight)) {
        m_jps.reset();
        return Fail(E_OUTOFMEMORY);
      }
      return S_OK;
    }
    case kPsd:
    case kPsb: {
      m_psd = std::make_unique<VlxImageFormatPSD>(m_kind == kPsb ? 1 : 0);
      m_psd->SetCreateNew(true);
      const HRESULT hr = m_psd->Create(TargetOf(m_basePath).c_str(), m_width, m_totalHeight, 1,
                                       m_colourMode, int(BytesPerPixel()), m_dpiX, m_dpiY,
                                       m_creator.c_str());
      if (FAILED(hr)) {
        m_psd.reset();
        return Fail(hr);
      }
      return S_OK;
    }
    default:
      return Fail(E_INVALIDARG);
  }
}

HRESULT ResultWriter::CreateTiffPart() {
  m_tiff = std::make_unique<VlxImageTiff>();
  m_tiff->SetCreateNew(true);
  const HRESULT hr = m_tiff->Create(TargetOf(m_currentPath).c_str(), m_width, m_partHeight,
                                    m_rowsPerStrip, m_dpiX, m_dpiY, m_creator.c_str(), 1,
                                    m_colourMode);
  if (FAILED(hr)) {
    m_tiff.reset();
    return Fail(hr);
  }
  return S_OK;
}

HRESULT ResultWriter::CloseTiffPart() {
  if (!m_tiff) return S_OK;
  const HRESULT hr = m_tiff->Close();
  m_tiff.reset();
  return FAILED(hr) ? Fail(hr) : S_OK;
}

HRESULT ResultWriter::WriteRows(const void* pixels, int pitch, int x0, int y0, int x1, int y1) {
  // A kept failure is returned first. The E_FAIL and E_INVALIDARG answers below are not kept, so a
  // bad call leaves the writer usable.
  if (m_error != S_OK) return m_error;
  if (!m_created || m_finished) return E_FAIL;
  if (!pixels || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || std::uint32_t(x1) > m_width ||
      std::uint32_t(y1) > m_totalHeight)
    return E_INVALIDARG;
  const auto* bytes = static_cast<const std::uint8_t*>(pixels);
  switch (m_kind) {
    case kTiff:
      return WriteTiffRows(bytes, pitch, x0, y0, x1, y1);
    case kJps:
      WriteJpsRows(bytes, pitch, x0, y0, x1, y1);
      return S_OK;
    case kPsd:
    case kPsb: {
      const RECT rect{x0, y0, x1, y1};
      // The writer takes the source from the rectangle's own first column.
      const HRESULT hr =
          m_psd->WriteRect(-1, rect, bytes - std::ptrdiff_t(x0) * BytesPerPixel(), pitch);
      return FAILED(hr) ? Fail(hr) : S_OK;
    }
    default:
      return E_FAIL;
  }
}

HRESULT ResultWriter::WriteTiffRows(const std::uint8_t* pixels, int pitch, int x0, int y0, int x1,
                                    int y1) {
  // Earlier parts are already closed, so their rows cannot be written again.
  if (std::uint32_t(y0) < m_partStart) return E_INVALIDARG;  // rows come top first
  int row = y0;
  while (row < y1) {
    // Closes parts and opens the next until one holds row, and the last part shrinks to the rows
    // left. For example, 12-row parts of a 45-row image start at 0, 12, 24 and 36, the last
    // holding 9 rows.
    while (std::uint32_t(row) >= m_partStart + m_partHeight) {
      if (FAILED(CloseTiffPart())) return m_error;
      m_partStart += m_partHeight;
      const std::uint32_t left = m_totalHeight - m_partStart;
      if (m_partHeight > left) m_partHeight = left;
      m_currentPath = MakeTiffPartName(m_basePath, m_partStart);
      if (FAILED(CreateTiffPart())) return m_error;
    }
    // The band is clipped to the part and shifted to its rows: band 10..15 over 12-row parts
    // writes rows 10..12 of the first part, then rows 0..3 of the next from 2 * pitch bytes
    // further on.
    const int partEnd = int(m_partStart + m_partHeight);
    const int last = y1 < partEnd ? y1 : partEnd;
    const RECT rect{x0, row - int(m_partStart), x1, last - int(m_partStart)};
    const HRESULT hr = m_tiff->WriteRect(pixels + std::ptrdiff_t(row - y0) * pitch, pitch, rect);
    if (FAILED(hr)) return Fail(hr);
    row = last;
  }
  return S_OK;
}

void ResultWriter::WriteJpsRows(const std::uint8_t* pixels, int pitch, int x0, int y0, int x1,
                                int y1) {
  std::uint8_t* image = m_jps->GetPixels();
  const std::uint32_t bpp = BytesPerPixel();
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* src = pixels + std::ptrdiff_t(y - y0) * pitch;
    for (int x = x0; x < x1; ++x, src += bpp) {
      std::uint8_t* dst = image + (std::size_t(y) * m_width + std::size_t(x)) * 4;
      if (m_colourMode == kColourCMYK) {
        // Ink amounts back to light: each channel is what its ink and the
        // black leave of white.
        const int k = src[3];
        // 65280 is 255 * 256, so the value stays between 0 and 255 - K. With K 51, ink 0 gives
        // 52224 >> 8 = 204 and ink 255 gives 204 >> 8 = 0.
        auto light = [k](int ink) { return std::uint8_t((65280 - ink * (255 - k) - 256 * k) >> 8); };
        dst[0] = light(src[2]);
        dst[1] = light(src[1]);
        dst[2] = light(src[0]);
      } else {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
      dst[3] = 255;
    }
  }
}

int ResultWriter::Finish() {
  // Later calls, such as the destructor's, only report; 1 needs a Create that ran and no failure.
  if (m_finished) return m_error == S_OK && m_created ? 1 : 0;
  m_finished = 1;
  switch (m_kind) {
    case kTiff:
      CloseTiffPart();
      break;
    case kJps:
      if (m_jps) {
        // A JPS that already failed is never encoded, so no file appears for it.
        if (m_error == S_OK) {
          const HRESULT hr = m_jps->SaveAsJpeg(TargetOf(m_basePath).c_str());
          if (FAILED(hr)) Fail(hr);
        }
        m_jps.reset();
      }
      break;
    case kPsd:
    case kPsb:
      if (m_psd) {
        const HRESULT hr = m_psd->Close();
        if (FAILED(hr)) Fail(hr);
        m_psd.reset();
      } else {
        Fail(E_FAIL);
      }
      break;
    default:
      Fail(E_FAIL);
      break;
  }
  if (!m_created) Fail(E_FAIL);
  if (m_ownStaging) {
    // A Commit result of S_OK leaves m_error at S_OK, and any other result becomes the failure. A
    // run's shared staging is left for the run to commit.
    if (m_error == S_OK) Fail(m_ownStaging->Commit());
    else m_ownStaging->Discard();
  }
  return m_error == S_OK ? 1 : 0;
}
