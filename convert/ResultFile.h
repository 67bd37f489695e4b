// The result list of one output type: the images the last generation of
// that type (or the last pitch-test sheet) produced, each with its file,
// size, print resolution, title, preview texture and page layout. An image
// is also the print job the print queue runs (ResultFilePrint.cpp).
//
// Page measures are in tenths of a millimetre unless said otherwise; device
// measures in printer dots.
//
// Files: ResultFile.cpp (the list and the shared file), ResultFileImage.cpp
// (an image's preview and page layout), ResultFilePrint.cpp (the print job),
// ResultPrintSource.cpp (the tile source of a print).
//
// Lists and their images are used on the main thread; a queued copy runs
// on the print worker and shares only its File with the list's image.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/VlxPrinter.h"
#include "framework/VlxPrinterQueue.h"
#include "convert/NovarConvertPreviewImage.h"
#include "framework/VlxVector3.h"
#include "platform/win32/ResultCodes.h"

class NovarConvert;
class NovarConvertApplication;
class VlxBaseVideoManager;
class _VlxTexture;

// What the page layout needs of a printer: the paper and the printable
// area's offset in dots and in tenths of a millimetre, and the resolutions
// along the paper's width and across (down) it.
struct ResultPrinterPage {
  std::uint32_t physicalWidth = 0;
  std::uint32_t physicalHeight = 0;
  std::uint32_t offsetX = 0;
  std::uint32_t offsetY = 0;
  float physicalWidthMm10 = 0;
  float physicalHeightMm10 = 0;
  float offsetXMm10 = 0;
  float offsetYMm10 = 0;
  std::uint32_t dpiAlong = 0;
  std::uint32_t dpiAcross = 0;

  // The measures of a printer entry (all 0 for null).
  static ResultPrinterPage Of(VlxPrinter::Printer* printer);
};

class ResultFile {
 public:
  // A result file shared by a list image and its queued print copies. The
  // count starts at 1 and is changed atomically, since the print worker
  // drops its references on its own thread. A file made with
  // deleteOnRelease is removed from disk when the last holder lets go
  // (a failed removal is ignored).
  //
  // Not a VlxBaseObject: that count is a plain integer guarded by its
  // owner's lock, and a file has no single owner to hold one.
  class File {
   public:
    File(const char* path, int deleteOnRelease);
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one deletes the object (and, with
    // deleteOnRelease, the file). Returns null then, else this.
    File* Release();
    std::uint32_t GetRefCount() const { return m_refCount.load(); }

    const char* GetPath() const { return m_path.c_str(); }
    int GetDeleteOnRelease() const { return m_deleteOnRelease; }

   private:
    ~File();
    std::atomic<std::uint32_t> m_refCount{1};
    std::string m_path;
    int m_deleteOnRelease;
  };

  class Image : public VlxPrinterQueue::Task, public NovarConvertPreviewImage {
   public:
    // A queued copy's starting state: title "ResultFile", lens orientation
    // -1, one copy each way, colour mode 1, every pointer null, every other
    // number 0.
    Image();
    // Releases the copy offsets, the printer settings, the file reference,
    // the own engine and the preview texture.
    ~Image() override;

    // The class-wide largest preview texture (set once by the model's
    // owner from the application's preview limit).
    static void SetMaxTextureSize(std::uint32_t width, std::uint32_t height);

    const char* GetTitle() const { return m_title.c_str(); }
    std::int32_t GetColorMode() const { return m_colourMode; }
    std::int32_t GetLensOrientation() const { return m_lensOrientation; }
    std::uint32_t GetDpiX() const { return m_dpiX; }
    std::uint32_t GetDpiY() const { return m_dpiY; }
    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    File* GetFile() const { return m_file; }
    const char* GetPath() const;
    int GetCopiesAcross() const { return m_copiesAcross; }
    int GetCopiesDown() const { return m_copiesDown; }

    // The preview texture (made on first use: the smallest power of two not
    // below the image's size, at most the class-wide maximum) and the
    // preview pixels one step of the divisor takes across and down (either
    // pointer may be null). 0, E_INVALIDARG for a zero divisor or size, or
    // the video manager's failure (no texture is kept; the next call tries
    // again).
    HRESULT GetPreviewTexture(_VlxTexture** texture, std::uint32_t* stepsX, std::uint32_t* stepsY) override;
    // The part of the preview texture the image covers: (used width /
    // texture width, used height / texture height, 0); 0 before the
    // texture exists.
    VlxVector3 GetPreviewTextureScale() const;
    // Size on paper: (width / dpiX x 254, height / dpiY x 254, 0).
    VlxVector3 GetPrintSize() const;

    // Keeps the page offset inside the printer's printable area; *doesNotFit
    // (may be null) tells that the image or its copies do not fit. A null
    // printer does nothing.
    void FitToPrinter(VlxPrinter::Printer* printer, int* doesNotFit);
    void FitToPrinter(const ResultPrinterPage& page, int* doesNotFit);
    // Copies that fit from the page offset to the far printable edge, never
    // fewer than 1 (either pointer may be null).
    void GetCopiesFit(VlxPrinter::Printer* printer, int* across, int* down) const;
    void GetCopiesFit(const ResultPrinterPage& page, int* across, int* down) const;
    // The same from the printable edge.
    void GetCopiesFitFromMargins(VlxPrinter::Printer* printer, int* across, int* down) const;
    void GetCopiesFitFromMargins(const ResultPrinterPage& page, int* across, int* down) const;

    void SetCopies(int copiesAcross, int copiesDown, float viewDistance, float viewAngle, int centreAcross,
                   int centreDown);
    // Device position (x, y) of copy (i, j)'s top-left corner on the
    // physical page: the page offset or the centred grid, each copy moved
    // to the same phase of the lens pattern as seen from viewDistance
    // (centimetres) when the image has lenses per inch.
    void GetCopyPosition(VlxPrinter::Printer* printer, int i, int j, float viewDistance, float viewAngle,
                         int centreAcross, int centreDown, std::int32_t* x, std::int32_t* y) const;
    void GetCopyPosition(const ResultPrinterPage& page, int i, int j, float viewDistance, float viewAngle,
                         int centreAcross, int centreDown, std::int32_t* x, std::int32_t* y) const;
    // The same in tenths of a millimetre (z 0).
    VlxVector3 GetCopyPositionMm(VlxPrinter::Printer* printer, int i, int j, float viewDistance, float viewAngle,
                                 int centreAcross, int centreDown) const;
    VlxVector3 GetCopyPositionMm(const ResultPrinterPage& page, int i, int j, float viewDistance,
                                 float viewAngle, int centreAcross, int centreDown) const;
    // Device-context offsets of every copy across (copy (i, 0)) and down
    // (copy (0, j)), with the image's view distance and angle: page
    // positions less the printable area's offset.
    void FillCopyOffsets(const ResultPrinterPage& page, int centreAcross, int centreDown,
                         std::vector<std::int32_t>* across, std::vector<std::int32_t>* down) const;

    // ---- The print job (ResultFilePrint.cpp) ----
    // The result file's path.
    const char* GetName() override { return GetPath(); }
    // A copy bound to `printer`, owned by the queue: the file shared, the
    // printer's settings and resolutions, the copies and their device
    // offsets. Null when the printer or its settings cannot be had.
    Task* CreateQueuedCopy(VlxPrinter::Printer* printer) override;
    // Prints the image with all its copies on one page (print worker).
    // 0, or the print error: VLX_E_PRINT_NO_DC, the document and page
    // codes, or the failure of reading or rescaling a tile (then nothing
    // reaches the printer: the document is aborted).
    HRESULT Execute() override;
    // Passes the loss to the job's own engine. 0.
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override { return 0; }

    // Printer resolutions of a queued copy.
    std::uint32_t GetPrinterDpiAlong() const { return m_printerDpiAlong; }
    std::uint32_t GetPrinterDpiAcross() const { return m_printerDpiAcross; }
    const std::vector<std::int32_t>& GetCopyOffsetsX() const { return m_copyOffsetsX; }
    const std::vector<std::int32_t>& GetCopyOffsetsY() const { return m_copyOffsetsY; }

   private:
    friend class ResultFile;
    friend class PrintImagePrepare;
    class PrintEngine;

    NovarConvertApplication* m_application = nullptr;
    VlxBaseVideoManager* m_videoManager = nullptr;
    File* m_file = nullptr;
    std::string m_title = "ResultFile";
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_dpiX = 0;
    std::uint32_t m_dpiY = 0;
    std::uint32_t m_printerDpiAlong = 0;
    std::uint32_t m_printerDpiAcross = 0;
    std::uint32_t m_previewDivisorX = 0;
    std::uint32_t m_previewDivisorY = 0;
    std::uint32_t m_previewUsedWidth = 0;
    std::uint32_t m_previewUsedHeight = 0;
    std::uint32_t m_previewTextureWidth = 0;
    std::uint32_t m_previewTextureHeight = 0;
    std::uint32_t m_previewStepsX = 0;
    std::uint32_t m_previewStepsY = 0;
    _VlxTexture* m_previewTexture = nullptr;
    std::int32_t m_lensOrientation = -1;
    VlxVector3* m_pageOffset = nullptr;
    HGLOBAL m_devMode = nullptr;
    HGLOBAL m_devNames = nullptr;
    std::vector<std::int32_t> m_copyOffsetsX;
    std::vector<std::int32_t> m_copyOffsetsY;
    int m_copiesAcross = 1;
    int m_copiesDown = 1;
    int m_centreAcross = 0;
    int m_centreDown = 0;
    float m_viewDistance = 0;
    float m_viewAngle = 0;
    double m_lensesPerInch = 0;
    NovarConvert* m_printEngine = nullptr;
    std::int32_t m_colourMode = 1;
  };

  // An empty list whose images share `pageOffset` (held by the model).
  explicit ResultFile(VlxVector3* pageOffset);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Deletes every image, first to last, and empties the list.
  void Clear();
  // Appends a new image of the file at `path` (a new File holding the
  // image's one reference; deleteOnRelease removes the file with its last
  // holder). Returns the image, owned by the list.
  Image* AddImage(NovarConvertApplication* application, VlxBaseVideoManager* videoManager, const char* path,
                  const char* title, int deleteOnRelease, std::uint32_t width, std::uint32_t height,
                  std::uint32_t dpiX, std::uint32_t dpiY, std::uint32_t previewDivisorX,
                  std::uint32_t previewDivisorY, std::int32_t lensOrientation, double lensesPerInch,
                  std::int32_t colourMode);

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_images.size()); }
  // index must be below GetCount().
  Image* GetImage(std::uint32_t index) const { return m_images[index].get(); }
  // 1 when every image is a TIFF, JPS or PSD file (an empty list too); 0
  // when one is a PSB.
  int IsPrintable() const;

  void SetPageOffset(const VlxVector3& offset);
  void GetPageOffset(VlxVector3* offset) const;
  VlxVector3* GetPageOffsetPointer() { return m_pageOffset; }

 private:
  std::vector<std::unique_ptr<Image>> m_images;
  VlxVector3* m_pageOffset;
};
