// The program's own baseline TIFF writer and the reader for the files it
// writes. Results are written band by band while they are rendered; print
// tasks read them back rectangle by rectangle.
//
// File layout (little-endian, uncompressed, chunky, 8 bits a sample, values
// back to back without padding): header with the directory offset, the
// resolution, Software, BitsPerSample and DateTime values, the pixel rows
// top first as one block, the strip tables when there are several strips,
// and the one directory (14 entries) at the end.
//
// The new file replaces the caller's target only when Close finished it and
// every write succeeded; a failed write (STG_E_MEDIUMFULL on a full disk) is
// kept and returned by every later WriteRect and by Close, which then drops
// the new file and leaves the target as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/TiffDirectoryTable.h"
#include "framework/VlxPixelType.h"
#include "platform/win32/ResultCodes.h"

class VlxRawFile;

class VlxImageTiff {
 public:
  VlxImageTiff();
  // Close()s the file; a file being written is finished and renamed into place.
  ~VlxImageTiff();
  VlxImageTiff(const VlxImageTiff&) = delete;
  VlxImageTiff& operator=(const VlxImageTiff&) = delete;

  // Starts a file of width x height pixels, 8 bits a sample, RGB (colour
  // kind 1) or CMYK (2). Rows per strip is lowered to the height. The creator
  // text (at most 511 bytes kept, null for none) becomes the Software value,
  // the local time the DateTime value. `reserved` has no effect.
  // Returns S_OK; E_INVALIDARG for a zero size or rows per strip, another
  // colour kind, or a file that would not stay below 4 GiB (32-bit offsets);
  // E_FAIL when no file can be created at the path's folder; the write error
  // (STG_E_MEDIUMFULL when the disk is full) when the header cannot be written.
  HRESULT Create(const char* path, std::uint32_t width, std::uint32_t height,
                 std::uint32_t rowsPerStrip, std::uint32_t xDpi, std::uint32_t yDpi,
                 const char* creator, int reserved, int colourKind);
  // With true, Create makes a new file that must not exist yet (created
  // exclusively: nothing already at the name is followed or opened) and
  // writes it in place. For names private to the writer, such as a staged
  // result. By default the file replaces the target at Close.
  void SetCreateNew(bool createNew) { m_createNew = createNew; }

  // Create with the same resolution on both axes.
  HRESULT CreateUniformDpi(const char* path, std::uint32_t width, std::uint32_t height,
                           std::uint32_t rowsPerStrip, std::uint32_t dpi, const char* creator,
                           int reserved, int colourKind);

  // Writes the rows of `rect` (image coordinates) into the file.
  // `pixels` points at the rectangle's top-left pixel, rows `pitch` bytes
  // apart, samples in file order (R, G, B or C, M, Y, K), 3 or 4 bytes a
  // pixel. Rows land at their place in the image whatever order bands come
  // in; a row written twice keeps the last pixels. Returns S_OK,
  // E_INVALIDARG for a rectangle not inside the image, E_FAIL when no file
  // is being written, or the first write error of this file.
  HRESULT WriteRect(const void* pixels, int pitch, const RECT& rect);

  // Writes `size` bytes of whole rows following the last row written by
  // WriteRect or WriteStrip (from the top for the first call). Errors as
  // WriteRect; E_INVALIDARG when size is not whole rows or passes the bottom.
  HRESULT WriteStrip(const void* bytes, std::uint32_t size);

  // Finishes a file being written (strip tables, directory, header patch,
  // replacing the target) or ends reading, and closes the file. Rows never
  // written read as zero. Returns E_FAIL when no file is held, else S_OK or
  // the first error of the file (the target is then left untouched).
  HRESULT Close();

  // Opens a file for reading and checks its directory: little-endian, one
  // image, 8 bits a sample, uncompressed, chunky, every strip inside the
  // file. PhotometricInterpretation 2 gives colour kind RGB (3 samples), 5
  // CMYK (4 samples); another value is accepted with colour kind 0 (ReadRect
  // then fails). Returns S_OK or E_FAIL (file missing or not such a TIFF).
  HRESULT Open(const char* path);

  std::uint32_t GetWidth() const { return m_width; }
  std::uint32_t GetHeight() const { return m_height; }
  std::uint32_t GetRowsPerStrip() const { return m_rowsPerStrip; }
  std::uint32_t GetXDpi() const { return m_xDpi; }
  std::uint32_t GetYDpi() const { return m_yDpi; }
  int GetColourKind() const { return m_colourKind; }
  const TiffDirectoryTable& GetDirectory() const { return m_table; }

  // Fills `dst` (rows `pitch` bytes apart) with `rect` of the image
  // converted to layout `type` (Raw: the file's bytes; RGB files give
  // B, G, R order, CMYK files K, Y, M, C). Parts of the rectangle outside the
  // image repeat the nearest image pixel: columns first, then whole rows.
  // Returns S_OK; E_INVALIDARG for an unknown type or a rectangle that does
  // not overlap the image (nothing written); E_FAIL when nothing is open
  // for reading, the colour kind is unknown or a read fails; E_OUTOFMEMORY.
  HRESULT ReadRect(void* dst, int pitch, const RECT& rect, int type);

 private:
  HRESULT WriteAt(std::uint64_t pos, const void* data, std::uint64_t size);
  HRESULT ReadAt(std::uint64_t pos, void* data, std::uint64_t size);
  HRESULT WriteRows(const BYTE* pixels, std::int64_t pitch, std::uint32_t left,
                    std::uint32_t top, std::uint32_t right, std::uint32_t bottom);
  HRESULT FinishWriting();
  HRESULT ReadDirectory();
  HRESULT ReadValues(const TDT_Element& e, std::vector<std::uint32_t>& out);
  std::uint32_t BytesPerPixel() const;
  // Forgets the image of an earlier Create or Open.
  void ResetImage();

  VlxRawFile* m_file = nullptr;
  bool m_createNew = false;
  TiffDirectoryTable m_table;
  // One offset and byte count per strip, in row order.
  std::vector<std::uint32_t> m_stripOffsets;
  std::vector<std::uint32_t> m_stripByteCounts;
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  std::uint32_t m_rowsPerStrip = 0;
  std::uint32_t m_xDpi = 0;
  std::uint32_t m_yDpi = 0;
  char m_software[512] = {};
  int m_reserved = 0;
  int m_writing = 0;
  int m_colourKind = VlxColourKind_Unknown;

  HRESULT m_error = S_OK;       // the first failure of the file being written
  std::uint64_t m_dataOffset = 0;
  std::uint64_t m_position = 0;  // file position, UINT64_MAX when unknown
  std::uint64_t m_fileSize = 0;  // of the file being read
  std::uint32_t m_nextRow = 0;   // where WriteStrip continues
};
