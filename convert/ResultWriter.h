// Writes one generated image band by band into its result file: a baseline
// TIFF cut into parts that each stay below 3 GiB, a flat PSD or PSB, or a
// JPS (a JPEG of the whole image). The kind comes from the caller
// (GetResultFileKind of the name).
//
// Every step reports its failure: Create returns the creation result,
// WriteRows the write result, and Finish returns 0 when anything failed;
// GetError tells what (STG_E_MEDIUMFULL on a full disk).
//
// Every file (each TIFF part too) is written under a private staging name
// created exclusively, so nothing planted there is written through, and a
// final name is only ever replaced by rename. With a run's ResultStaging
// the run renames them all once every image of the run is complete (and
// deletes them when it fails); without one the writer keeps a staging of
// its own, committed by a successful Finish. A writer that failed never
// touches its final names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/ResultCodes.h"

class ResultStaging;
class SVImageFile;
class VlxImageFormatPSD;
class VlxImageTiff;

// 1 when the name's last four characters are ".jps", 2 ".psd", 3 ".psb",
// 4 ".gif" (any case); 0 for anything else, a null or shorter name
// included. GIF results are written by WiggleGifWriter, not by this writer.
int GetResultFileKind(const char* name);

class ResultWriter {
 public:
  enum Kind : std::int32_t { kTiff = 0, kJps = 1, kPsd = 2, kPsb = 3, kGif = 4 };
  // Colour modes: rows of 3 bytes (R, G, B) or 4 bytes (C, M, Y, K).
  static constexpr std::int32_t kColourRGB = 1;
  static constexpr std::int32_t kColourCMYK = 2;
  // Bytes a TIFF part stays below.
  static constexpr std::uint64_t kTiffPartLimit = 0xC0000000ull;

  // Stores the values; nothing is opened. `reserved` has no effect. The
  // creator text (at most 511 bytes, null for none) goes into TIFF files.
  // `staging` (not owned, may be null for a staging of the writer's own)
  // must outlive the writer.
  ResultWriter(std::int32_t kind, const char* path, std::uint32_t width, std::uint32_t height,
               std::uint32_t rowsPerStrip, std::uint32_t dpiX, std::uint32_t dpiY, int reserved,
               const char* creator, std::int32_t colourMode, ResultStaging* staging = nullptr);
  // Finish.
  ~ResultWriter();
  ResultWriter(const ResultWriter&) = delete;
  ResultWriter& operator=(const ResultWriter&) = delete;

  // Starts the file (the first TIFF part). S_OK; E_INVALIDARG for an
  // unknown kind (the GIF kind too) or colour mode, a zero size or a TIFF row that alone
  // reaches the part limit; E_OUTOFMEMORY when the JPS image cannot be had;
  // else the file writer's creation result.
  HRESULT Create();

  // Writes the rows y0..y1-1, columns x0..x1-1 (image pixels) from
  // `pixels` (the rectangle's top-left pixel, rows `pitch` bytes apart,
  // 3 or 4 bytes a pixel as the colour mode says). TIFF rows must come top
  // first; a rectangle may cross a part boundary. The first failure is
  // kept: it is returned by this and every later call.
  HRESULT WriteRows(const void* pixels, int pitch, int x0, int y0, int x1, int y1);

  // Closes whatever is open: 1 when the file (every part) is complete on
  // disk, 0 on any failure (see GetError). Only the first call counts.
  int Finish();

  // The first failure of this writer, S_OK when none.
  HRESULT GetError() const { return m_error; }
  // The file being written: the current TIFF part's final name.
  const char* GetCurrentPath() const { return m_currentPath.c_str(); }
  // Rows of the current TIFF part (the image height for the other kinds).
  std::uint32_t GetPartHeight() const { return m_partHeight; }
  std::uint32_t GetPartStart() const { return m_partStart; }

  // Test switch: the bytes a TIFF part stays below (0 restores
  // kTiffPartLimit). Process-wide.
  static void SetTiffPartLimitForTesting(std::uint64_t bytes);

  // The name of the TIFF part whose first image row is `firstRow`: the base
  // name without its extension followed by "_line_%05d.tif".
  static std::string MakeTiffPartName(const std::string& base, std::uint32_t firstRow);

 private:
  std::uint32_t BytesPerPixel() const { return m_colourMode == kColourCMYK ? 4 : 3; }
  HRESULT CreateTiffPart();
  HRESULT CloseTiffPart();
  HRESULT WriteTiffRows(const std::uint8_t* pixels, int pitch, int x0, int y0, int x1, int y1);
  void WriteJpsRows(const std::uint8_t* pixels, int pitch, int x0, int y0, int x1, int y1);
  std::string TargetOf(const std::string& finalPath);
  HRESULT Fail(HRESULT hr);

  std::int32_t m_kind;
  std::string m_currentPath;
  std::uint32_t m_width;
  std::uint32_t m_partHeight;
  std::string m_basePath;
  std::uint32_t m_totalHeight;
  std::uint32_t m_partStart = 0;
  std::uint32_t m_dpiX;
  std::uint32_t m_dpiY;
  std::uint32_t m_rowsPerStrip;
  std::string m_creator;
  std::unique_ptr<VlxImageTiff> m_tiff;
  std::unique_ptr<SVImageFile> m_jps;
  std::unique_ptr<VlxImageFormatPSD> m_psd;
  std::int32_t m_colourMode;
  std::unique_ptr<ResultStaging> m_ownStaging;
  ResultStaging* m_staging;
  HRESULT m_error = S_OK;
  int m_created = 0;
  int m_finished = 0;
};
