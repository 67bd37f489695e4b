/*
 * Provides printer and memory device contexts and top-down DIB bitmaps, drawn with cairo and
 * printed through CUPS. CreateDCA asks CUPS about the printer and keeps a settings block and its
 * page geometry. StartDocA opens a temporary PDF file that a cairo PDF surface writes through
 * WriteToFd. Each StartPage to EndPage span gives a cairo context in device units, and BitBlt
 * copies the bitmap selected in a memory context into it. EndDoc finishes the PDF, submits it with
 * SubmitPdfJob and removes the file. DocState enforces StartDocA, then pairs of StartPage and
 * EndPage, then EndDoc or AbortDoc, while selectedIn ties each non-stock bitmap to at most one
 * memory context.
 */
#include "platform/gdi/Gdi.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/print/CupsPrinter.h"
#include "platform/print/PrintJob.h"
#include "platform/print/Spooler.h"
#include "platform/win32/OsError.h"

namespace {

// Each object stores its tag first. DcOf and BitmapOf accept a handle only when the tag matches,
// so a bitmap passed as a context, or the reverse, is refused; deletion zeroes the tag before
// freeing.
constexpr std::uint64_t kDcTag = 0x4F52564C48444321ull;
constexpr std::uint64_t kBitmapTag = 0x4F52564C48424D21ull;
// Largest side CreateDIBSection accepts: at 32 bits a row is at most 131068 bytes, so stride and
// height fit in int.
constexpr int kMaxBitmapSide = 32767;

// Shared by all printer contexts; StartDocA returns its incremented value as the document number.
std::atomic<int> g_documentNumber{0};

enum class DcKind { Printer, Memory };
// None before StartDocA, Document between pages, Page between StartPage and EndPage.
enum class DocState { None, Document, Page };

}  // namespace

struct HBITMAP__ {
  std::uint64_t tag = kBitmapTag;
  bool stock = false;  // the shared default bitmap: in any number of contexts, never freed
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int stride = 0;
  BYTE* bits = nullptr;
  // Memory context holding this bitmap, or null; SelectObject and DeleteDC keep it in step, and it
  // is never set on the stock bitmap.
  HDC__* selectedIn = nullptr;
};

namespace {
// What a new memory context holds until a bitmap is selected, so that
// selecting "the previous one" back always lets go of the caller's bitmap.
BYTE g_stockPixel[4] = {};
// A 1 x 1, 32-bit bitmap over g_stockPixel, so it owns no heap memory and DeleteObject never frees
// it.
HBITMAP__ g_stockBitmap = [] {
  HBITMAP__ b;
  b.stock = true;
  b.width = b.height = 1;
  b.bitsPerPixel = 32;
  b.stride = 4;
  b.bits = g_stockPixel;
  return b;
}();
}  // namespace

struct HDC__ {
  std::uint64_t tag = kDcTag;
  DcKind kind = DcKind::Memory;
  // Never null, because it starts at the stock bitmap; DeleteDC and SelectObject dereference it
  // unchecked.
  HBITMAP__* bitmap = &g_stockBitmap;  // memory context: the selected bitmap

  // Printer context.
  std::string device;
  std::vector<BYTE> settings;  // kDevModeBlockSize bytes
  // Derived once from settings in CreateDCA; read by GetDeviceCaps, StartDocA and StartPage.
  PageGeometry page;
  DocState state = DocState::None;
  std::string title;
  std::string pdfPath;
  // The temporary PDF file while a document is open, -1 otherwise; WriteToFd writes cairo's output
  // here.
  int fd = -1;
  // errno of the last failed write, which FailureCode reads to tell a full disk from other errors.
  int writeErrno = 0;
  int pages = 0;
  // pdf lives from StartDocA to DiscardDocument, cr only from StartPage to EndPage.
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
};

namespace {

HDC__* DcOf(HDC h) { return h != nullptr && h->tag == kDcTag ? h : nullptr; }

HBITMAP__* BitmapOf(HGDIOBJ h) {
  auto* b = static_cast<HBITMAP__*>(h);
  return b != nullptr && b->tag == kBitmapTag ? b : nullptr;
}

// Reads the kDevModeBlockSize bytes copied or filled in CreateDCA as a DEVMODEA in place.
const DEVMODEA* SettingsOf(const HDC__* dc) {
  return reinterpret_cast<const DEVMODEA*>(dc->settings.data());
}

// write may take fewer bytes than asked, so it loops; 8192 bytes with 4096 written leaves 4096 for
// a second call. EINTR retries; other errors keep errno and report a write error to cairo.
cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  auto* dc = static_cast<HDC__*>(closure);
  while (length > 0) {
    ssize_t n = ::write(dc->fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      dc->writeErrno = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

// A disk-full errno wins over the cairo status, so a write error caused by ENOSPC yields
// SP_OUTOFDISK rather than SP_ERROR.
int FailureCode(const HDC__* dc, cairo_status_t status) {
  if (dc->writeErrno == ENOSPC || dc->writeErrno == EDQUOT || dc->writeErrno == EFBIG)
    return SP_OUTOFDISK;
  if (status == CAIRO_STATUS_NO_MEMORY) return SP_OUTOFMEMORY;
  return SP_ERROR;
}

// Ends the document without printing it: the PDF and its file go.
void DiscardDocument(HDC__* dc) {
  // The context goes before its surface, and the surface is finished before fd closes, since
  // finishing can still write through WriteToFd. Each member is checked, so a half-built document
  // is handled too.
  if (dc->cr) cairo_destroy(dc->cr);
  dc->cr = nullptr;
  if (dc->pdf) {
    cairo_surface_finish(dc->pdf);
    cairo_surface_destroy(dc->pdf);
  }
  dc->pdf = nullptr;
  if (dc->fd >= 0) ::close(dc->fd);
  dc->fd = -1;
  // EndDoc also ends here after submitting, so every path out of a document removes the temporary
  // file.
  if (!dc->pdfPath.empty()) ::unlink(dc->pdfPath.c_str());
  dc->pdfPath.clear();
  dc->state = DocState::None;
  dc->pages = 0;
  dc->writeErrno = 0;
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// The bitmap's pixels of rectangle (x, y, w, h) as a cairo image.
cairo_surface_t* ImageOf(const HBITMAP__* b, int x, int y, int w, int h) {
  // RGB24 keeps each pixel as a 32-bit 0x00RRGGBB word. A failed surface is still returned so the
  // caller checks its status and destroys it.
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) return img;
  // Cairo requires a flush before writing its pixels directly and mark_dirty afterwards.
  cairo_surface_flush(img);
  BYTE* out = cairo_image_surface_get_data(img);
  const int outStride = cairo_image_surface_get_stride(img);
  // Source pixels are 3 or 4 bytes stored blue, green, red, so bytes 0x10 0x20 0x30 become
  // 0x00302010; the fourth byte is ignored.
  const int bytes = b->bitsPerPixel / 8;
  for (int row = 0; row < h; ++row) {
    const BYTE* s = b->bits + static_cast<std::size_t>(y + row) * b->stride +
                    static_cast<std::size_t>(x) * bytes;
    auto* d = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(row) * outStride);
    for (int col = 0; col < w; ++col, s += bytes)
      d[col] = (std::uint32_t{s[2]} << 16) | (std::uint32_t{s[1]} << 8) | s[0];
  }
  cairo_surface_mark_dirty(img);
  return img;
}

}  // namespace

HDC CreateDCA(const char*, const char* device, const char*, const DEVMODEA* settings) {
  if (device == nullptr || *device == '\0') {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  CupsPrinterInfo info;
  CupsCapabilities caps;
  DWORD error = 0;
  // Capabilities are only needed to fill defaults, so they are not asked for when settings are
  // given.
  if (!QueryCupsPrinter(device, &info, settings ? nullptr : &caps, &error)) {
    SetLastError(error);
    return nullptr;
  }
  std::vector<BYTE> block(kDevModeBlockSize);
  if (settings != nullptr) {
    // Given settings must be a valid record naming this printer, compared up to CCHDEVICENAME - 1
    // characters.
    if (!IsValidDevMode(settings, kDevModeBlockSize) ||
        std::strncmp(settings->dmDeviceName, device, CCHDEVICENAME - 1) != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::memcpy(block.data(), settings, kDevModeBlockSize);
  } else {
    FillDefaultDevMode(info, caps, reinterpret_cast<DEVMODEA*>(block.data()));
  }
  // nothrow, so a failed allocation becomes a null handle with ERROR_NOT_ENOUGH_MEMORY rather than
  // an exception.
  auto* dc = new (std::nothrow) HDC__;
  if (dc == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  dc->kind = DcKind::Printer;
  dc->device = device;
  dc->settings = std::move(block);
  dc->page = PageGeometryOf(SettingsOf(dc));
  return dc;
}

// The reference is ignored: the new context is a memory context holding the stock bitmap.
HDC CreateCompatibleDC(HDC) {
  auto* dc = new (std::nothrow) HDC__;
  if (dc == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return dc;
}

BOOL DeleteDC(HDC h) {
  HDC__* dc = DcOf(h);
  if (dc == nullptr) return FALSE;
  // On a memory context this only resets document fields. The bitmap is then released so it can be
  // deleted or selected elsewhere.
  DiscardDocument(dc);
  if (!dc->bitmap->stock) dc->bitmap->selectedIn = nullptr;
  dc->tag = 0;
  delete dc;
  return TRUE;
}

// Memory contexts report fixed screen values; printer contexts answer from the page geometry.
int GetDeviceCaps(HDC h, int index) {
  HDC__* dc = DcOf(h);
  if (dc == nullptr) return 0;
  if (dc->kind == DcKind::Memory) {
    switch (index) {
      case TECHNOLOGY: return DT_RASDISPLAY;
      case BITSPIXEL: return 32;
      case PLANES: return 1;
      case LOGPIXELSX:
      case LOGPIXELSY: return 96;
      default: return 0;
    }
  }
  const PageGeometry& g = dc->page;
  switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    // Millimetres rounded: 4800 units at 600 per inch is 4800 * 25.4 / 600 = 203.2, giving 203.
    case HORZSIZE: return static_cast<int>(g.printableWidth * 25.4 / g.unitsPerInchX + 0.5);
    case VERTSIZE: return static_cast<int>(g.printableHeight * 25.4 / g.unitsPerInchY + 0.5);
    case HORZRES: return g.printableWidth;
    case VERTRES: return g.printableHeight;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case LOGPIXELSX: return g.dpiX;
    case LOGPIXELSY: return g.dpiY;
    case PHYSICALWIDTH: return g.physicalWidth;
    case PHYSICALHEIGHT: return g.physicalHeight;
    case PHYSICALOFFSETX: return g.offsetX;
    case PHYSICALOFFSETY: return g.offsetY;
    default: return 0;
  }
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  if (bits) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Negated in 64 bits so the most negative height cannot overflow.
  const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 ||
      (h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth < 1 ||
      h.biWidth > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Bottom-up bitmaps would need their rows flipped everywhere; nothing
  // here makes them, so only top-down ones are offered.
  if (h.biHeight > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows rounded up to whole 4-byte words: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, 12
  // bytes.
  const std::int64_t stride = ((static_cast<std::int64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  auto* b = new (std::nothrow) HBITMAP__;
  // calloc zeroes the pixels; when the header allocation failed it is skipped, and deleting null
  // does nothing.
  void* mem = b ? std::calloc(static_cast<std::size_t>(height), static_cast<std::size_t>(stride))
                : nullptr;
  if (mem == nullptr) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->width = h.biWidth;
  b->height = static_cast<int>(height);
  b->bitsPerPixel = h.biBitCount;
  b->stride = static_cast<int>(stride);
  b->bits = static_cast<BYTE*>(mem);
  if (bits) *bits = mem;
  return b;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  HDC__* dc = DcOf(h);
  HBITMAP__* b = BitmapOf(object);
  if (dc == nullptr || b == nullptr || dc->kind != DcKind::Memory) return nullptr;
  // A bitmap held by another context is refused; selecting it again into the same context is
  // allowed, and the stock bitmap may sit in any number.
  if (!b->stock && b->selectedIn != nullptr && b->selectedIn != dc) return nullptr;
  HBITMAP__* previous = dc->bitmap;
  // Releasing the previous bitmap before claiming the new one keeps selectedIn equal to dc when
  // the same bitmap is selected twice.
  if (!previous->stock) previous->selectedIn = nullptr;
  dc->bitmap = b;
  if (!b->stock) b->selectedIn = dc;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  HBITMAP__* b = BitmapOf(object);
  // The stock bitmap's selectedIn is always null, so it reaches the TRUE below without being
  // freed.
  if (b == nullptr || b->selectedIn != nullptr) return FALSE;
  if (b->stock) return TRUE;
  std::free(b->bits);
  b->tag = 0;
  delete b;
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  HBITMAP__* b = BitmapOf(object);
  // bmHeight is reported positive even though the rows are top-down.
  if (b == nullptr || out == nullptr || size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = b->width;
  bm.bmHeight = b->height;
  bm.bmWidthBytes = b->stride;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
  bm.bmBits = b->bits;
  std::memcpy(out, &bm, sizeof bm);
  return sizeof bm;
}

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  HDC__* to = DcOf(dst);
  HDC__* from = DcOf(src);
  if (to == nullptr || from == nullptr || rop != SRCCOPY || to->kind != DcKind::Printer ||
      to->state != DocState::Page || from->kind != DcKind::Memory)
    return FALSE;
  const HBITMAP__* b = from->bitmap;
  // Clip the source rectangle to the bitmap, moving the target along.
  std::int64_t sx0 = x1, sy0 = y1, sx1 = std::int64_t{x1} + cx, sy1 = std::int64_t{y1} + cy;
  std::int64_t dx = x, dy = y;
  if (sx0 < 0) dx -= sx0, sx0 = 0;
  if (sy0 < 0) dy -= sy0, sy0 = 0;
  if (sx1 > b->width) sx1 = b->width;
  if (sy1 > b->height) sy1 = b->height;
  // A negative size or a rectangle wholly outside the bitmap draws nothing and still returns TRUE.
  if (sx1 <= sx0 || sy1 <= sy0) return TRUE;
  const int w = static_cast<int>(sx1 - sx0), hgt = static_cast<int>(sy1 - sy0);
  cairo_surface_t* img = ImageOf(b, static_cast<int>(sx0), static_cast<int>(sy0), w, hgt);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return FALSE;
  }
  cairo_t* cr = to->cr;
  // save and restore keep the image source and path from leaking into later drawing on the page.
  cairo_save(cr);
  cairo_set_source_surface(cr, img, static_cast<double>(dx), static_cast<double>(dy));
  // One source pixel is one printer dot: no smoothing between them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, static_cast<double>(dx), static_cast<double>(dy), w, hgt);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
  // Cairo errors stick to the context, so an earlier failure on this page also makes this FALSE.
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? TRUE : FALSE;
}

int StartDocA(HDC h, const DOCINFOA* info) {
  HDC__* dc = DcOf(h);
  // Only a printer context with no open document; output to a file is refused.
  if (dc == nullptr || dc->kind != DcKind::Printer || dc->state != DocState::None ||
      info == nullptr || info->lpszOutput != nullptr)
    return SP_ERROR;
  dc->title = info->lpszDocName ? info->lpszDocName : "";
  // mkstemps replaces the six X characters, keeps the four-character .pdf suffix and creates the
  // file exclusively.
  std::string path = TempFolder() + "/orvalen-print-XXXXXX.pdf";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? SP_OUTOFDISK : SP_ERROR;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  dc->fd = fd;
  dc->pdfPath = name.data();
  dc->writeErrno = 0;
  dc->pages = 0;
  // Cairo calls WriteToFd with dc as its closure, so dc must stay at this address while the
  // surface lives.
  dc->pdf = cairo_pdf_surface_create_for_stream(WriteToFd, dc, dc->page.widthPoints,
                                                dc->page.heightPoints);
  if (cairo_surface_status(dc->pdf) != CAIRO_STATUS_SUCCESS) {
    int code = FailureCode(dc, cairo_surface_status(dc->pdf));
    DiscardDocument(dc);
    return code;
  }
  cairo_pdf_surface_set_metadata(dc->pdf, CAIRO_PDF_METADATA_TITLE, dc->title.c_str());
  dc->state = DocState::Document;
  // When the counter wraps past INT_MAX to a negative value it restarts at 1, so results stay
  // positive.
  int n = ++g_documentNumber;
  if (n <= 0) n = g_documentNumber = 1;
  return n;
}

int StartPage(HDC h) {
  HDC__* dc = DcOf(h);
  if (dc == nullptr || dc->state != DocState::Document) return SP_ERROR;
  dc->cr = cairo_create(dc->pdf);
  if (cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(dc->cr);
    dc->cr = nullptr;
    return SP_ERROR;
  }
  // Device units to PDF points, with (0, 0) at the printable area's corner.
  const PageGeometry& g = dc->page;
  // 600 units per inch scales by 72 / 600 = 0.12 points per unit. The translate puts the printable
  // corner at the origin, and the clip covers the whole sheet from (-offsetX, -offsetY).
  cairo_scale(dc->cr, 72.0 / g.unitsPerInchX, 72.0 / g.unitsPerInchY);
  cairo_translate(dc->cr, g.offsetX, g.offsetY);
  cairo_rectangle(dc->cr, -g.offsetX, -g.offsetY, g.physicalWidth, g.physicalHeight);
  cairo_clip(dc->cr);
  dc->state = DocState::Page;
  return 1;
}

int EndPage(HDC h) {
  HDC__* dc = DcOf(h);
  if (dc == nullptr || dc->state != DocState::Page) return SP_ERROR;
  // State returns to Document even on failure, so the document can still be ended or aborted; only
  // successful pages are counted.
  cairo_show_page(dc->cr);
  cairo_status_t status = cairo_status(dc->cr);
  cairo_destroy(dc->cr);
  dc->cr = nullptr;
  dc->state = DocState::Document;
  if (status != CAIRO_STATUS_SUCCESS) return FailureCode(dc, status);
  ++dc->pages;
  return 1;
}

int EndDoc(HDC h) {
  HDC__* dc = DcOf(h);
  if (dc == nullptr || dc->state == DocState::None) return SP_ERROR;
  // An open page is ended first, and its failure discards the whole document.
  if (dc->state == DocState::Page) {
    int r = EndPage(h);
    if (r < 0) {
      DiscardDocument(dc);
      return r;
    }
  }
  // Finishing writes the rest of the PDF through WriteToFd, so its status includes any write
  // error.
  cairo_surface_finish(dc->pdf);
  cairo_status_t status = cairo_surface_status(dc->pdf);
  if (status != CAIRO_STATUS_SUCCESS) {
    int code = FailureCode(dc, status);
    DiscardDocument(dc);
    return code;
  }
  // fsync surfaces delayed write errors before submitting; only disk-full errors stop the job.
  if (::fsync(dc->fd) != 0 && (errno == ENOSPC || errno == EDQUOT)) {
    DiscardDocument(dc);
    return SP_OUTOFDISK;
  }
  int result = 1;
  // A document without pages prints nothing.
  if (dc->pages > 0 &&
      SubmitPdfJob(dc->device.c_str(), dc->title.c_str(), dc->pdfPath.c_str(), SettingsOf(dc)) <= 0)
    result = SP_ERROR;
  DiscardDocument(dc);
  return result;
}

int AbortDoc(HDC h) {
  HDC__* dc = DcOf(h);
  // Any open document, with or without a page, is discarded unprinted.
  if (dc == nullptr || dc->state == DocState::None) return SP_ERROR;
  DiscardDocument(dc);
  return 1;
}
