/*
 * Supplies one printed result image tile by tile to a Windows printer job. The constructor makes a
 * memory context for the printer page. OpenSource opens a cached reader for the result file and
 * sizes a 24-bit top-down bitmap to the current output rect. A tile either comes straight from the
 * file through ReadTile, or is rendered by the engine between BeginDeviceUse and EndDeviceUse. In
 * that case the engine pulls source pixels through ReadSourceRegion and hands results back through
 * PutTile. SetOutputRect must be called before each tile, because the bitmap, the reads and
 * OffsetRect all work from it.
 */
#include "convert/ResultPrintSource.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "convert/EngineDevice.h"
#include "convert/NovarConvertHost.h"
#include "convert/ResultWriter.h"
#include "framework/VlxImageTiff.h"
#include "framework/VlxPixelType.h"
#include "model/SVImageFile.h"
#include "render/VlxBaseVideoManager.h"

namespace {

// Pixels a JPS or PSD result is read whole up to.
constexpr std::uint32_t kWholeLoadLimit = 0xA00000;

}  // namespace

// CreateCompatibleDC may fail and leave m_memoryDC null; OpenSource then returns E_FAIL rather
// than going on.
PrintImagePrepare::PrintImagePrepare(NovarConvertApplication* application, ResultFile::Image* image,
                                     HDC printerDC, std::uint32_t printWidth, std::uint32_t printHeight)
    : m_application(application),
      m_image(image),
      m_printerDC(printerDC),
      m_memoryDC(CreateCompatibleDC(printerDC)),
      m_sourcePath(image->GetPath()),
      m_printWidth(printWidth),
      m_printHeight(printHeight) {}

PrintImagePrepare::~PrintImagePrepare() {
  if (m_tileBitmap) DeleteObject(m_tileBitmap);
  if (m_memoryDC) DeleteDC(m_memoryDC);
}

std::uint32_t PrintImagePrepare::GetSourceWidth() { return m_image->GetWidth(); }
std::uint32_t PrintImagePrepare::GetSourceHeight() { return m_image->GetHeight(); }

// Called again for every tile by ReadTile and PutTile; the readers are reused and the bitmap is
// remade only when the tile size changes.
HRESULT PrintImagePrepare::OpenSource() {
  if (HRESULT hr = OpenReader(); FAILED(hr)) return hr;
  if (!m_memoryDC) return E_FAIL;
  return MakeBitmap();
}

// The file kind is chosen from the path. A reader is stored only after it opens, so a failed open
// is tried again on the next call. Kinds other than TIFF, JPS and PSD give E_NOTIMPL.
HRESULT PrintImagePrepare::OpenReader() {
  switch (GetResultFileKind(m_sourcePath.c_str())) {
    case ResultWriter::kTiff:
      if (!m_tiffReader) {
        auto reader = std::make_unique<VlxImageTiff>();
        if (FAILED(reader->Open(m_sourcePath.c_str()))) return E_FAIL;
        m_tiffReader = std::move(reader);
      }
      break;
    case ResultWriter::kJps:
    case ResultWriter::kPsd:
      if (!m_imageReader) {
        auto reader = std::make_unique<SVImageFile>(kWholeLoadLimit, 1, 1);
        int errorKind = 0;
        const HRESULT hr = reader->Open(m_sourcePath.c_str(), &errorKind);
        if (FAILED(hr)) return hr;
        m_imageReader = std::move(reader);
      }
      break;
    default:
      return E_NOTIMPL;
  }
  return 0;
}

HRESULT PrintImagePrepare::MakeBitmap() {
  const LONG width = m_outputRect.right - m_outputRect.left, height = m_outputRect.bottom - m_outputRect.top;
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  // Same size as the bitmap already made: only the recorded rect moves. The pixels of the previous
  // tile stay until they are overwritten.
  if (m_tileBitmap && m_bitmapRect.right - m_bitmapRect.left == width &&
      m_bitmapRect.bottom - m_bitmapRect.top == height) {
    m_bitmapRect = m_outputRect;
    return 0;
  }
  if (m_tileBitmap) DeleteObject(m_tileBitmap);
  m_tileBitmap = nullptr;
  m_bits = nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts row 0 at m_bits, so row * pitch addresses tile rows from the top.
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  m_tileBitmap = CreateDIBSection(m_printerDC, &info, 0, &bits, nullptr, 0);
  // On failure m_bits stays null and no bitmap is kept.
  if (!m_tileBitmap || !bits) {
    m_tileBitmap = nullptr;
    return E_OUTOFMEMORY;
  }
  m_bits = static_cast<std::uint8_t*>(bits);
  // DIB rows are padded to four bytes. For example, width 1001 needs 3003 bytes and rounds up to a
  // pitch of 3004.
  m_bitmapPitch = (std::uint32_t(width) * 3 + 3) & ~3u;
  m_bitmapRect = m_outputRect;
  return 0;
}

HRESULT PrintImagePrepare::ReadTile() {
  if (HRESULT hr = OpenSource(); FAILED(hr)) return hr;
  // TIFF is read straight into the bitmap in B, G, R order; other kinds go through
  // ReadSourceRegion with the same rect.
  if (m_tiffReader) return m_tiffReader->ReadRect(m_bits, int(m_bitmapPitch), m_outputRect, VlxPixelType_BGR);
  return ReadSourceRegion(m_outputRect, m_bits, int(m_bitmapPitch), VlxPixelType_BGR);
}

HRESULT PrintImagePrepare::BeginDeviceUse() {
  m_application->EnterRenderLock();
  VlxBaseVideoManager* video = m_image->m_videoManager;
  const HRESULT hr = video ? video->BeginScene() : E_FAIL;
  // On failure the device use and the lock are both given back here, so the caller calls
  // EndDeviceUse only after a success.
  if (FAILED(hr)) {
    if (IDirect3DDevice9* device = EngineDevice(video)) D3d9EndDeviceUse(device);
    m_application->LeaveRenderLock();
  }
  return hr;
}

HRESULT PrintImagePrepare::EndDeviceUse() {
  VlxBaseVideoManager* video = m_image->m_videoManager;
  const HRESULT hr = video ? video->EndScene() : E_FAIL;
  // The device and the lock are released whatever EndScene returns.
  if (IDirect3DDevice9* device = EngineDevice(video)) D3d9EndDeviceUse(device);
  m_application->LeaveRenderLock();
  return hr;
}

HRESULT PrintImagePrepare::PutTile(const RECT& rect, const void* pixels, int pitch, int passKind) {
  if (HRESULT hr = OpenSource(); FAILED(hr)) return hr;
  const LONG width = m_bitmapRect.right - m_bitmapRect.left, height = m_bitmapRect.bottom - m_bitmapRect.top;
  const auto* src = static_cast<const std::uint8_t*>(pixels);
  // The sub-tile is in tile coordinates. Rows and columns outside 0 to the bitmap's width and
  // height are skipped, and the source offset is taken from rect's own top-left.
  for (LONG row = rect.top; row < rect.bottom && row < height; ++row) {
    if (row < 0) continue;
    const std::uint8_t* s = src + std::ptrdiff_t(row - rect.top) * pitch;
    std::uint8_t* b = m_bits + std::size_t(row) * m_bitmapPitch;
    for (LONG col = rect.left; col < rect.right && col < width; ++col) {
      if (col < 0) continue;
      const std::uint8_t* p = s + std::size_t(col - rect.left) * 4;
      std::uint8_t* q = b + std::size_t(col) * 3;
      // Each 4-byte source pixel becomes 3 bytes in the bitmap; alpha is dropped.
      if (passKind == VlxPixelType_BGRA || passKind == VlxPixelType_YMCA) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      } else if (passKind == VlxPixelType_00KA) {
        // The CMY pass left the inks' light in the bitmap; black takes
        // what is left of it.
        const int k = p[2];
        // The result stays within 0 to 255 for every q and k, since its least value is (255 - k) /
        // 256. For example, q 0 with k 0 gives 255, q 255 with k 0 gives 0, and k 255 gives 0 for
        // any q.
        for (int c = 0; c < 3; ++c) q[c] = std::uint8_t((65280 - q[c] * (255 - k) - 256 * k) / 256);
      }
    }
  }
  return 0;
}

HRESULT PrintImagePrepare::ReadSourceRegion(const RECT& rect, void* destination, int pitch, int passKind) {
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || !destination) return E_INVALIDARG;
  // Zero-filled first, so a failure below leaves zeros rather than stale bytes.
  std::memset(destination, 0, std::size_t(pitch) * std::size_t(height));
  if (HRESULT hr = OpenReader(); FAILED(hr)) return hr;
  if (m_tiffReader) return m_tiffReader->ReadRect(destination, pitch, rect, passKind);
  if (!m_imageReader) return E_FAIL;
  const int kind = m_imageReader->GetPixelKind() == 2 ? VlxColourKind_Cmyk : VlxColourKind_Rgb;
  const std::uint32_t bpp = ColourKindPixelSize(kind, TRUE);
  const std::uint32_t outBpp = PixelTypeSize(passKind);
  if (!outBpp) return E_INVALIDARG;
  // The reader leaves what lies outside the image transparent; the edge is
  // repeated there as the TIFF reader does, so a rescale does not pull
  // black in at the borders.
  const LONG iw = LONG(m_imageReader->GetWidth()), ih = LONG(m_imageReader->GetHeight());
  if (iw <= 0 || ih <= 0) return E_FAIL;
  // Clipped to the image. For example, rect left -2 on an image 100 wide reads from column 0, and
  // output columns 0 and 1 both repeat it.
  const RECT inside{rect.left < 0 ? 0 : rect.left, rect.top < 0 ? 0 : rect.top, rect.right > iw ? iw : rect.right,
                    rect.bottom > ih ? ih : rect.bottom};
  // A rect wholly outside the image has nothing to repeat and is refused.
  if (inside.right <= inside.left || inside.bottom <= inside.top) return E_INVALIDARG;
  const std::uint32_t innerW = std::uint32_t(inside.right - inside.left);
  std::vector<std::uint8_t> block;
  try {
    block.resize(std::size_t(innerW) * std::size_t(inside.bottom - inside.top) * bpp);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Only the clipped area is read, once; each output row is then assembled from it.
  const HRESULT hr = m_imageReader->ReadRegion(-1, &inside, block.data(), innerW * bpp);
  if (FAILED(hr)) return hr;
  std::vector<std::uint8_t> row(std::size_t(width) * bpp);
  for (LONG y = 0; y < height; ++y) {
    LONG sy = rect.top + y;
    // Rows above or below the image repeat its first or last row.
    sy = sy < inside.top ? inside.top : sy >= inside.bottom ? inside.bottom - 1 : sy;
    const std::uint8_t* line = block.data() + std::size_t(sy - inside.top) * innerW * bpp;
    for (LONG x = 0; x < width; ++x) {
      LONG sx = rect.left + x;
      sx = sx < inside.left ? inside.left : sx >= inside.right ? inside.right - 1 : sx;
      std::memcpy(&row[std::size_t(x) * bpp], line + std::size_t(sx - inside.left) * bpp, bpp);
    }
    // Each assembled row, still in the reader's pixel layout, is converted into the layout
    // passKind asks for.
    ConvertPixelRow(static_cast<std::uint8_t*>(destination) + std::ptrdiff_t(y) * pitch, passKind, row.data(), kind,
                    TRUE, std::uint32_t(width), FALSE);
  }
  return 0;
}

HRESULT PrintImagePrepare::GetTransform(VlxMatrix* transform) {
  if (!transform) return E_INVALIDARG;
  *transform = VlxMatrix::Identity();
  return 0;
}

HRESULT PrintImagePrepare::GetScale(float* scaleX, float* scaleY) {
  if (HRESULT hr = OpenReader(); FAILED(hr)) return hr;
  // After a successful OpenReader, the reader for the file's kind exists. For example, a
  // 1000-pixel-wide source printed 2000 wide gives scaleX 2.
  const std::uint32_t w = m_tiffReader ? m_tiffReader->GetWidth() : m_imageReader->GetWidth();
  const std::uint32_t h = m_tiffReader ? m_tiffReader->GetHeight() : m_imageReader->GetHeight();
  if (!w || !h) return E_FAIL;
  if (scaleX) *scaleX = float(m_printWidth) / float(w);
  if (scaleY) *scaleY = float(m_printHeight) / float(h);
  return 0;
}

int PrintImagePrepare::GetColorMode() {
  if (FAILED(OpenReader())) return 0;
  const int kind = m_tiffReader ? m_tiffReader->GetColourKind() : m_imageReader->GetPixelKind();
  // The reader's kind maps CMYK to 2 and RGB to 1; anything else gives 0.
  return kind == VlxColourKind_Cmyk ? 2 : kind == VlxColourKind_Rgb ? 1 : 0;
}

// Adds the tile's origin. For example, rect {0,0,10,10} in the tile at (512,256) becomes
// {512,256,522,266}.
void PrintImagePrepare::OffsetRect(RECT* rect) {
  rect->left += m_outputRect.left;
  rect->right += m_outputRect.left;
  rect->top += m_outputRect.top;
  rect->bottom += m_outputRect.top;
}
