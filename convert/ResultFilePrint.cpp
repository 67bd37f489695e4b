// A result image as a print job of the print queue.
#include <memory>

#include "convert/EngineDevice.h"
#include "convert/NovarConvert.h"
#include "convert/NovarConvertHost.h"
#include "convert/ResultFile.h"
#include "convert/ResultPrintSource.h"

namespace {

// Deletes the printer context on every way out; an unfinished document is
// aborted with it, so nothing half-printed reaches the spooler.
struct PrinterContext {
  HDC dc;
  explicit PrinterContext(HDC made) : dc(made) {}
  ~PrinterContext() {
    if (dc) DeleteDC(dc);
  }
  PrinterContext(const PrinterContext&) = delete;
  PrinterContext& operator=(const PrinterContext&) = delete;
};

constexpr std::uint32_t kPrintTile = 512;

// Holds the application's render lock for one scope. The device's GL
// context, which the work inside took onto this thread, is given up before
// the lock is left: the main thread, which takes the lock before it draws,
// must never wait for a context this thread keeps while it waits for the
// lock.
class RenderLock {
 public:
  RenderLock(NovarConvertApplication* application, VlxBaseVideoManager* video)
      : m_application(application), m_video(video) {
    if (m_application) m_application->EnterRenderLock();
  }
  ~RenderLock() {
    if (IDirect3DDevice9* device = EngineDevice(m_video)) D3d9EndDeviceUse(device);
    if (m_application) m_application->LeaveRenderLock();
  }
  RenderLock(const RenderLock&) = delete;
  RenderLock& operator=(const RenderLock&) = delete;

 private:
  NovarConvertApplication* m_application;
  VlxBaseVideoManager* m_video;
};

}  // namespace

// The job's own engine lives for one Execute: made, used and released
// inside the render lock, so that the main thread's device-loss call never
// meets it half made or half gone.
class ResultFile::Image::PrintEngine {
 public:
  explicit PrintEngine(Image* image) : m_image(image) {}
  ~PrintEngine() {
    RenderLock lock(m_image->m_application, m_image->m_videoManager);
    if (m_prepared) m_image->m_printEngine->EndPrepareRotated();
    delete m_image->m_printEngine;
    m_image->m_printEngine = nullptr;
    GiveContextUp();
  }
  PrintEngine(const PrintEngine&) = delete;
  PrintEngine& operator=(const PrintEngine&) = delete;

  // Makes and initialises the engine and sets its print job up. 0, or the
  // failure (an engine whose effects are missing cannot rescale: E_FAIL).
  HRESULT Begin() {
    RenderLock lock(m_image->m_application, m_image->m_videoManager);
    m_image->m_printEngine = new NovarConvert(m_image->m_videoManager, m_image->m_application);
    HRESULT hr = m_image->m_printEngine->Init();
    if (SUCCEEDED(hr) && !m_image->m_printEngine->IsReady()) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = m_image->m_printEngine->BeginPrepareRotated();
    m_prepared = true;
    GiveContextUp();
    return hr;
  }
  NovarConvert* Get() const { return m_image->m_printEngine; }

 private:
  // Making and freeing the engine use the device outside a tile's device
  // use, which leaves its context current here; the worker then waits for
  // its next task holding it, and the main thread's next frame would wait
  // for it forever.
  void GiveContextUp() {
    if (IDirect3DDevice9* device = EngineDevice(m_image->m_videoManager)) D3d9EndDeviceUse(device);
  }

  Image* m_image;
  bool m_prepared = false;
};

VlxPrinterQueue::Task* ResultFile::Image::CreateQueuedCopy(VlxPrinter::Printer* printer) {
  if (!printer || !m_file) return nullptr;
  auto copy = std::make_unique<Image>();
  if (!printer->DuplicateHGlobals(&copy->m_devMode, &copy->m_devNames)) return nullptr;
  m_file->AddRef();
  copy->m_file = m_file;
  const ResultPrinterPage page = ResultPrinterPage::Of(printer);
  copy->m_printerDpiAlong = page.dpiAlong;
  copy->m_printerDpiAcross = page.dpiAcross;
  copy->m_dpiX = m_dpiX;
  copy->m_dpiY = m_dpiY;
  copy->m_application = m_application;
  copy->m_videoManager = m_videoManager;
  copy->m_width = m_width;
  copy->m_height = m_height;
  copy->m_copiesAcross = m_copiesAcross;
  copy->m_copiesDown = m_copiesDown;
  copy->m_centreAcross = m_centreAcross;
  copy->m_centreDown = m_centreDown;
  copy->m_title = m_title;
  FillCopyOffsets(page, m_centreAcross, m_centreDown, &copy->m_copyOffsetsX, &copy->m_copyOffsetsY);
  return copy.release();
}

HRESULT ResultFile::Image::OnLostDevice() {
  if (m_printEngine) m_printEngine->OnLostDevice();
  return 0;
}

HRESULT ResultFile::Image::Execute() {
  PrinterContext printer(CreatePrinterDC(m_devMode, m_devNames));
  if (!printer.dc) return VLX_E_PRINT_NO_DC;
  if (!m_dpiX || !m_dpiY || !m_width || !m_height || !m_printerDpiAlong || !m_printerDpiAcross) return E_FAIL;
  const std::uint32_t printWidth = std::uint32_t(std::uint64_t(m_printerDpiAlong) * m_width / m_dpiX);
  const std::uint32_t printHeight = std::uint32_t(std::uint64_t(m_printerDpiAcross) * m_height / m_dpiY);
  if (!printWidth || !printHeight) return E_FAIL;
  const bool scaled = printWidth != m_width || printHeight != m_height;
  std::unique_ptr<PrintEngine> engine;
  if (scaled) {
    if (!m_application || !m_videoManager) return E_FAIL;
    engine = std::make_unique<PrintEngine>(this);
    if (HRESULT hr = engine->Begin(); FAILED(hr)) return hr;
  }

  if (HRESULT hr = BeginPrintDocument(printer.dc, m_title.c_str()); FAILED(hr)) return hr;
  PrintImagePrepare source(m_application, this, printer.dc, printWidth, printHeight);
  for (std::uint32_t y = 0; y < printHeight; y += kPrintTile) {
    for (std::uint32_t x = 0; x < printWidth; x += kPrintTile) {
      const RECT tile{LONG(x), LONG(y), LONG(x + kPrintTile < printWidth ? x + kPrintTile : printWidth),
                      LONG(y + kPrintTile < printHeight ? y + kPrintTile : printHeight)};
      source.SetOutputRect(tile);
      // The engine draws into the bitmap the source makes for the tile.
      HRESULT read = engine ? source.OpenSource() : source.ReadTile();
      if (SUCCEEDED(read) && engine) read = engine->Get()->PrepareRotated(&source);
      if (HRESULT hr = read; FAILED(hr)) {
        AbortDoc(printer.dc);
        return hr;
      }
      for (std::size_t i = 0; i < m_copyOffsetsX.size(); ++i)
        for (std::size_t j = 0; j < m_copyOffsetsY.size(); ++j)
          DrawBitmapToPrinter(printer.dc, source.GetMemoryDC(), source.GetTileBitmap(), int(x) + m_copyOffsetsX[i],
                              int(y) + m_copyOffsetsY[j]);
    }
  }
  return EndPrintDocument(printer.dc);
}
