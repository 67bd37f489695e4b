// The tile source of one print of a result image: it names the printed
// tile, reads the result file's pixels, and collects each tile (read
// straight from the file, or handed back by the engine's print path) in a
// 24-bit bitmap that the print task copies to the page. Made by
// ResultFile::Image::Execute for one run on the print worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/NovarConvertPrepareRotatedCallback.h"
#include "convert/ResultFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/win32/BaseTypes.h"

class SVImageFile;
class VlxImageTiff;

class PrintImagePrepare : public NovarConvertPrepareRotatedCallback {
 public:
  // `printerDC` is the job's printer page (not owned); a memory context
  // compatible with it is made here.
  PrintImagePrepare(NovarConvertApplication* application, ResultFile::Image* image, HDC printerDC,
                    std::uint32_t printWidth, std::uint32_t printHeight);
  // Frees the bitmap, the memory context and the readers.
  ~PrintImagePrepare() override;
  PrintImagePrepare(const PrintImagePrepare&) = delete;
  PrintImagePrepare& operator=(const PrintImagePrepare&) = delete;

  // The tile being printed, in print pixels (right and bottom exclusive).
  void SetOutputRect(const RECT& rect) { m_outputRect = rect; }
  void GetOutputRect(RECT* rect) override { *rect = m_outputRect; }
  std::uint32_t GetSourceWidth() override;
  std::uint32_t GetSourceHeight() override;

  // Opens the result file (TIFF through the TIFF reader, JPS and PSD
  // through the image-file reader) and makes the tile bitmap for the
  // current tile. 0; E_FAIL when the file cannot be opened or no memory
  // context exists, E_NOTIMPL for a PSB, E_OUTOFMEMORY when no bitmap can
  // be made.
  HRESULT OpenSource();
  // The current tile read from the file at its own resolution (print size
  // equal to the image size) into the tile bitmap. 0 or the failure.
  HRESULT ReadTile();

  // The engine's side of a scaled print.
  // Enters the application's render lock and begins a scene (which takes
  // the device's context onto this thread); EndDeviceUse ends the scene, gives the
  // context up and leaves the lock, so that the main thread, which takes
  // the lock before it draws, never waits for a context this thread holds
  // while it waits for the lock. 0 or the scene's failure (then nothing is
  // held).
  HRESULT BeginDeviceUse() override;
  HRESULT EndDeviceUse() override;
  // A rendered sub-tile (32-bit B, G, R, A pixels, `pitch` bytes a row) at
  // `rect` of the current tile into the tile bitmap: pass kinds 2 and 4
  // copy B, G, R; pass kind 5 (black in the R place) darkens what the CMY
  // pass left. 0, or the failure of opening the source.
  HRESULT PutTile(const RECT& rect, const void* pixels, int pitch, int passKind) override;
  // `rect` of the result file in the layout of `passKind` (2 B, G, R, A;
  // 4 the inks of the CMY pass; 5 the black of the K pass) into
  // `destination`, rows `pitch` bytes apart; parts outside the image
  // repeat its edge. 0 or the reader's failure.
  HRESULT ReadSourceRegion(const RECT& rect, void* destination, int pitch, int passKind) override;
  // The source lies on the output unrotated: the identity. 0.
  HRESULT GetTransform(VlxMatrix* transform) override;
  // Print pixels per source pixel across and down (they differ on a
  // printer whose resolutions differ). 0, or E_FAIL without a source.
  HRESULT GetScale(float* scaleX, float* scaleY) override;
  // 1 RGB, 2 CMYK, 0 when the source cannot be opened.
  int GetColorMode() override;
  // Moves a rectangle from tile coordinates into print coordinates.
  void OffsetRect(RECT* rect) override;

  HBITMAP GetTileBitmap() const { return m_tileBitmap; }
  HDC GetMemoryDC() const { return m_memoryDC; }
  // Bytes of one row of the tile bitmap.
  std::uint32_t GetBitmapPitch() const { return m_bitmapPitch; }
  std::uint8_t* GetBits() const { return m_bits; }

 private:
  // The reader of the result file alone (no bitmap).
  HRESULT OpenReader();
  HRESULT MakeBitmap();

  NovarConvertApplication* m_application;
  ResultFile::Image* m_image;
  RECT m_outputRect{0, 0, 0, 0};
  std::uint8_t* m_bits = nullptr;
  HDC m_printerDC;
  HDC m_memoryDC = nullptr;
  HBITMAP m_tileBitmap = nullptr;
  std::uint32_t m_bitmapPitch = 0;
  RECT m_bitmapRect{0, 0, 0, 0};
  std::string m_sourcePath;
  std::uint32_t m_printWidth;
  std::uint32_t m_printHeight;
  std::unique_ptr<VlxImageTiff> m_tiffReader;
  std::unique_ptr<SVImageFile> m_imageReader;
};
