// Writes a generated image as a flat Photoshop document: the merged image
// only, 8 bits a channel, RGB or CMYK, uncompressed, as PSD (version 1) or as
// the large-document form PSB (version 2). Rows arrive band by band in any
// order; the planes are zero-filled once and each row of each channel is then
// written in place, so no plane is ever held in memory.
//
// The new document replaces the caller's target only when Close finished it
// and every write succeeded; the first failed write (STG_E_MEDIUMFULL on a
// full disk) is kept and returned by later calls and by Close, which then
// drops the new file and leaves the target as it was.
#pragma once

#include <cstdint>

#include "framework/VlxArray.h"
#include "platform/win32/ResultCodes.h"

class VlxRawFile;

class VlxImageFormatPSD {
 public:
  // A record of the layer list; layer records are never written to a file.
  struct Layer {
    std::int32_t left, top, right, bottom;
    char name[512];
    std::uint16_t value;
  };

  // A length-prefixed part of the file: opening it writes a zero length of
  // `lengthWidth` bytes (1, 4 or 8) at the writer's position; Close writes
  // the number of bytes that followed, big-endian, and moves the writer's
  // position to the end of the section padded to `alignment` (0 = none).
  // The padding is not counted in the length.
  class SectionLength {
   public:
    SectionLength(VlxImageFormatPSD& writer, int lengthWidth, int alignment);
    ~SectionLength() { Close(); }
    SectionLength(const SectionLength&) = delete;
    SectionLength& operator=(const SectionLength&) = delete;
    // Only the first call does anything.
    void Close();

   private:
    VlxImageFormatPSD& m_writer;
    std::uint64_t m_position;
    int m_active;
    int m_alignment;
    int m_lengthWidth;
  };

  // `largeDocument` 1 writes PSB.
  explicit VlxImageFormatPSD(int largeDocument);
  // Finishes and closes a file still open (as Close does).
  ~VlxImageFormatPSD();
  VlxImageFormatPSD(const VlxImageFormatPSD&) = delete;
  VlxImageFormatPSD& operator=(const VlxImageFormatPSD&) = delete;

  // Starts a document of width x height pixels, colour mode 1 (RGB) or 2
  // (CMYK), whose source rows hold `bytesPerPixel` bytes a pixel with the
  // channels first in file order (R, G, B or C, M, Y, K). Writes the header
  // and the image resources (the resolution in dots per inch). `reserved`
  // and `creator` do not reach the file. Returns S_OK; E_INVALIDARG for a
  // zero size, another colour mode or fewer bytes a pixel than channels;
  // E_FAIL when the file cannot be created; the write error otherwise.
  HRESULT Create(const char* path, std::uint32_t width, std::uint32_t height, int reserved,
                 int colourMode, int bytesPerPixel, std::uint32_t xResolution,
                 std::uint32_t yResolution, const char* creator);

  // With true, Create makes a new file that must not exist yet (created
  // exclusively: nothing already at the name is followed or opened) and
  // writes it in place. For names private to the writer, such as a staged
  // result. By default the file replaces the target at Close.
  void SetCreateNew(bool createNew) { m_createNew = createNew; }

  // Layer index -1 writes `rect` (image coordinates) into the merged image;
  // the pixels of image row y start at pixels + (y - top) x pitch, column x
  // at + x x bytes a pixel (the rectangle's own columns from rect.left).
  // CMYK is stored inverted (255 - value), as the format wants. Any other
  // index writes no pixels. The first call writes the empty layer section
  // and the zeroed planes. Returns S_OK, E_INVALIDARG for a rectangle not
  // inside the image, E_FAIL without a file, or the first write error.
  HRESULT WriteRect(int layerIndex, const RECT& rect, const void* pixels, int pitch);

  // Finishes the document (planes never written stay zero), closes it and
  // renames it over the target. E_FAIL when there is no file; else S_OK or
  // the first error of the file (the target is then untouched).
  HRESULT Close();

  // One image resource at the writer's position: "8BIM", id, the name (at
  // least two bytes with its zero, even-padded) and the data with its length
  // (even-padded). With `dataPosition`, the data goes there instead.
  HRESULT WriteImageResource(std::uint16_t id, const char* name, const void* data,
                             std::uint32_t size, const std::uint64_t* dataPosition = nullptr);
  // Resource 1005: both resolutions as 16.16 fixed point in pixels per inch,
  // sizes shown in centimetres.
  HRESULT WriteResolutionInfo();
  // An empty layer info (length 0; 8 bytes wide for PSB).
  HRESULT WriteLayerInfo();
  // The layer section and the zeroed planes; once per document.
  HRESULT BeginImageData();
  // A 4-byte length of 0.
  HRESULT WriteEmptySection();
  // Blending ranges passing everything: channels + 2 pairs of 0-0/255-255.
  HRESULT WriteBlendingRanges();

  // Appends a layer record; E_FAIL once the image data has begun.
  HRESULT AddLayer(const RECT& rect, const char* name, std::uint16_t value);
  // Copies the name of layer `index` (up to 512 bytes with its zero) to
  // `name`; E_INVALIDARG when index is not below the count.
  HRESULT GetLayerName(std::uint32_t index, char* name) const;

  std::uint32_t GetWidth() const { return m_width; }
  std::uint32_t GetHeight() const { return m_height; }
  // Returns 0 and does nothing: every part goes to the file as it is
  // written, so there is nothing held back to flush.
  HRESULT Flush() { return 0; }

 private:
  HRESULT WriteAt(std::uint64_t pos, const void* data, std::uint64_t size);
  HRESULT Append(const void* data, std::uint64_t size);
  HRESULT AppendU16(std::uint16_t v);
  HRESULT AppendU32(std::uint32_t v);
  std::uint32_t Channels() const { return m_colourMode == 1 ? 3 : m_colourMode == 2 ? 4 : 0; }

  VlxRawFile* m_file = nullptr;
  bool m_createNew = false;
  std::uint32_t m_width = 0;
  std::uint32_t m_height = 0;
  int m_reserved = 0;
  std::uint32_t m_xResolution = 0;
  std::uint32_t m_yResolution = 0;
  int m_bytesPerPixel = 0;
  char m_creator[512] = {};
  int m_colourMode = 0;
  int m_largeDocument = 0;
  std::uint64_t m_imageDataOffset = 0;
  VlxArray<Layer> m_layers;
  int m_imageDataBegun = 0;

  HRESULT m_error = S_OK;
  std::uint64_t m_cursor = 0;        // where the next appended bytes go
  std::uint64_t m_filePosition = 0;  // the file's own position, UINT64_MAX unknown
};
