// A result image's preview texture and its layout on a printer page.
#include <cmath>

#include "convert/NovarConvert.h"
#include "convert/ResultFile.h"
#include "render/VlxBaseVideoManager.h"
#include "render/VlxTexture.h"

namespace {

// The largest preview texture side for every image. GetPreviewTexture reads it only when it first
// makes a texture, so a later SetMaxTextureSize leaves textures that already exist at their size.
std::uint32_t g_maxPreviewWidth = 1024;
std::uint32_t g_maxPreviewHeight = 1024;

// The smallest power of two not below `size`, or the maximum when that is
// smaller.
std::uint32_t PreviewTextureSide(std::uint32_t size, std::uint32_t maximum) {
  // Doubles from 1 until it reaches `size` or the maximum. With a maximum of 1024, a size of 700
  // gives 1024 and a size of 3000 stops at 1024. A size of 0 or 1 gives 1.
  std::uint32_t t = 1;
  if (size > 1)
    while (t < maximum) {
      t *= 2;
      if (t >= size) break;
    }
  return t;
}

// The largest step count not above the divisor whose scaled size stays
// strictly below the texture side.
std::uint32_t PreviewSteps(std::uint32_t size, std::uint32_t divisor, std::uint32_t side) {
  // Steps down from the divisor while that many steps would fill the side or more. Example: size
  // 3000, divisor 4, side 1024 gives 3000, 2250 and 1500, all too big, so the result is 1 (750
  // pixels). It reaches 0 when even one step does not fit.
  std::uint32_t d = divisor;
  while (d > 0 && float(side) <= float(size) * float(d) / float(divisor)) --d;
  return d;
}

// Page offset (tenths of a millimetre) to device dots.
std::int64_t ToDots(std::uint32_t dpi, float mm10) { return static_cast<std::int64_t>(float(dpi) * mm10 / 25.4f / 10.0f); }

// Copies of `length` dots a copy in `remaining` dots; never fewer than 1.
int CopiesIn(std::int64_t remaining, std::uint32_t imageDpi, std::uint32_t deviceDpi, std::uint32_t length) {
  // A copy is always counted, even when no room is left or a resolution or length is zero.
  if (remaining <= 0 || deviceDpi == 0 || length == 0) return 1;
  // Turns the remaining device dots into image pixels, then counts whole images. Example: 4400
  // dots at 600 dpi for a 1000-pixel image at 300 dpi gives 2200 / 1000 = 2.
  const std::uint64_t fit = (std::uint64_t(remaining) * imageDpi / deviceDpi) / length;
  return fit == 0 ? 1 : static_cast<int>(fit > 0x7FFFFFFF ? 0x7FFFFFFF : fit);
}

// Where copy `index` starts after the first, in dots, so that it begins in
// the same phase of the lens pattern as seen from the viewing zone.
float LensPhaseShift(int index, double step, double size, float zone) {
  // Each copy starts on the first whole lens at or after the end of the one before. Without a
  // zone: step 20 and size 1010 give 1000 and then 2000. With a zone of 5000, the second shift
  // adds (1 - 0.2) x 20 = 16, giving 2016.
  float s = 0;
  for (int n = 0; n < index; ++n) {
    // Without a viewing zone (no view angle) the phase term is 0: copies
    // start on whole lenses instead of at a shift computed from 0 / 0.
    const float a = zone > 0 && std::isfinite(zone) ? s / zone : 0.0f;
    s = float((std::ceil(a) - a) * step) + float(std::floor((size + s) / step) * step);
  }
  return s;
}

}  // namespace

ResultPrinterPage ResultPrinterPage::Of(VlxPrinter::Printer* printer) {
  ResultPrinterPage page;
  // A null printer yields every measure 0, and the callers' dot counts then fall back to one copy
  // and zero positions.
  if (!printer) return page;
  // Negative dot counts from the printer are taken as 0, so the unsigned fields never wrap.
  auto dots = [](int v) { return v > 0 ? std::uint32_t(v) : 0u; };
  page.physicalWidth = dots(printer->GetPhysicalWidth());
  page.physicalHeight = dots(printer->GetPhysicalHeight());
  page.offsetX = dots(printer->GetPhysicalOffsetX());
  page.offsetY = dots(printer->GetPhysicalOffsetY());
  page.physicalWidthMm10 = printer->GetPhysicalWidthTenthsMm();
  page.physicalHeightMm10 = printer->GetPhysicalHeightTenthsMm();
  page.offsetXMm10 = printer->GetPhysicalOffsetXTenthsMm();
  page.offsetYMm10 = printer->GetPhysicalOffsetYTenthsMm();
  page.dpiAlong = dots(printer->GetDpiAlong());
  page.dpiAcross = dots(printer->GetDpiAcross());
  return page;
}

ResultFile::Image::Image() = default;

// Releasing the file may delete it from disk when this was its last holder and it was made with
// deleteOnRelease.
ResultFile::Image::~Image() {
  if (m_devMode) GlobalFree(m_devMode);
  if (m_devNames) GlobalFree(m_devNames);
  if (m_file) m_file->Release();
  delete m_printEngine;
  VlxSafeRelease(m_previewTexture);
}

void ResultFile::Image::SetMaxTextureSize(std::uint32_t width, std::uint32_t height) {
  g_maxPreviewWidth = width;
  g_maxPreviewHeight = height;
}

const char* ResultFile::Image::GetPath() const { return m_file ? m_file->GetPath() : ""; }

HRESULT ResultFile::Image::GetPreviewTexture(_VlxTexture** texture, std::uint32_t* stepsX, std::uint32_t* stepsY) {
  // The texture and its step counts are computed once. Later calls return the stored values
  // without looking at the size or divisors again.
  if (!m_previewTexture) {
    if (!m_videoManager) return E_FAIL;
    if (m_width == 0 || m_height == 0 || m_previewDivisorX == 0 || m_previewDivisorY == 0) return E_INVALIDARG;
    const std::uint32_t tw = PreviewTextureSide(m_width, g_maxPreviewWidth);
    const std::uint32_t th = PreviewTextureSide(m_height, g_maxPreviewHeight);
    const std::uint32_t dx = PreviewSteps(m_width, m_previewDivisorX, tw);
    const std::uint32_t dy = PreviewSteps(m_height, m_previewDivisorY, th);
    _VlxTexture* made = nullptr;
    // Nothing is stored until creation succeeds, so a failed call leaves the image without a
    // texture and the next call tries again.
    const HRESULT hr = m_videoManager->CreateTexture(tw, th, 1, VLX_FMT_A8R8G8B8, &made, 0);
    if (FAILED(hr)) return hr;
    if (!made) return E_FAIL;
    m_previewTexture = made;
    m_previewTextureWidth = tw;
    m_previewTextureHeight = th;
    m_previewStepsX = dx;
    m_previewStepsY = dy;
    // Example: width 3000, divisor 4 and one step give 750 used pixels, so
    // GetPreviewTextureScale's x is 750 / 1024.
    m_previewUsedWidth = static_cast<std::uint32_t>(float(m_width) * float(dx) / float(m_previewDivisorX));
    m_previewUsedHeight = static_cast<std::uint32_t>(float(m_height) * float(dy) / float(m_previewDivisorY));
  }
  if (texture) *texture = m_previewTexture;
  if (stepsX) *stepsX = m_previewStepsX;
  if (stepsY) *stepsY = m_previewStepsY;
  return 0;
}

VlxVector3 ResultFile::Image::GetPreviewTextureScale() const {
  if (!m_previewTextureWidth || !m_previewTextureHeight) return VlxVector3(0, 0, 0);
  return VlxVector3(float(m_previewUsedWidth) / float(m_previewTextureWidth),
                    float(m_previewUsedHeight) / float(m_previewTextureHeight), 0);
}

VlxVector3 ResultFile::Image::GetPrintSize() const {
  // 254 tenths of a millimetre per inch. Example: 3000 pixels at 300 dpi are 10 inches, which is
  // 2540.
  if (!m_dpiX || !m_dpiY) return VlxVector3(0, 0, 0);
  return VlxVector3(float(m_width) / float(m_dpiX) * 25.4f * 10.0f, float(m_height) / float(m_dpiY) * 25.4f * 10.0f, 0);
}

void ResultFile::Image::FitToPrinter(VlxPrinter::Printer* printer, int* doesNotFit) {
  // Unlike the page overload, this returns without touching *doesNotFit.
  if (!printer) return;
  FitToPrinter(ResultPrinterPage::Of(printer), doesNotFit);
}

void ResultFile::Image::FitToPrinter(const ResultPrinterPage& page, int* doesNotFit) {
  if (doesNotFit) *doesNotFit = 0;
  if (!m_pageOffset) return;
  const VlxVector3 size = GetPrintSize();
  int misfit = 0;
  // Moves the offset to at least the near margin, then back so the far edge stays inside the far
  // margin. When the image is wider than the printable width, it is centred on the paper and
  // flagged. Example: paper 2100, margin 50, length 1000 and offset 1500 give 1050.
  auto fit = [&misfit](float* at, float length, float paper, float offset) {
    if (offset > *at) *at = offset;
    if (length + *at > paper - offset) *at = paper - offset - length;
    if (length > paper - 2 * offset) {
      *at = (paper - length) * 0.5f;
      misfit = 1;
    }
  };
  fit(&m_pageOffset->x, size.x, page.physicalWidthMm10, page.offsetXMm10);
  fit(&m_pageOffset->y, size.y, page.physicalHeightMm10, page.offsetYMm10);
  // The copies only set the flag; the offset is fitted for one image.
  if (size.x * float(m_copiesAcross) > page.physicalWidthMm10 - 2 * page.offsetXMm10 ||
      size.y * float(m_copiesDown) > page.physicalHeightMm10 - 2 * page.offsetYMm10)
    misfit = 1;
  if (doesNotFit) *doesNotFit = misfit;
}

void ResultFile::Image::GetCopiesFit(VlxPrinter::Printer* printer, int* across, int* down) const {
  GetCopiesFit(ResultPrinterPage::Of(printer), across, down);
}

void ResultFile::Image::GetCopiesFit(const ResultPrinterPage& page, int* across, int* down) const {
  if (across) *across = 1;
  if (down) *down = 1;
  const float x = m_pageOffset ? m_pageOffset->x : 0.0f, y = m_pageOffset ? m_pageOffset->y : 0.0f;
  const std::int64_t ox = ToDots(page.dpiAlong, x), oy = ToDots(page.dpiAcross, y);
  // Subtracting the printable offset once more leaves room for a far margin equal to the near one.
  // Example: 5100 - 600 - 100 = 4400 dots.
  if (across) *across = CopiesIn(std::int64_t(page.physicalWidth) - ox - page.offsetX, m_dpiX, page.dpiAlong, m_width);
  if (down) *down = CopiesIn(std::int64_t(page.physicalHeight) - oy - page.offsetY, m_dpiY, page.dpiAcross, m_height);
}

void ResultFile::Image::GetCopiesFitFromMargins(VlxPrinter::Printer* printer, int* across, int* down) const {
  GetCopiesFitFromMargins(ResultPrinterPage::Of(printer), across, down);
}

void ResultFile::Image::GetCopiesFitFromMargins(const ResultPrinterPage& page, int* across, int* down) const {
  if (across) *across = 1;
  if (down) *down = 1;
  // Starts at the printable edge instead of the page offset, so both margins come off the paper.
  const std::int64_t ox = ToDots(page.dpiAlong, page.offsetXMm10), oy = ToDots(page.dpiAcross, page.offsetYMm10);
  if (across) *across = CopiesIn(std::int64_t(page.physicalWidth) - ox - page.offsetX, m_dpiX, page.dpiAlong, m_width);
  if (down) *down = CopiesIn(std::int64_t(page.physicalHeight) - oy - page.offsetY, m_dpiY, page.dpiAcross, m_height);
}

// FitToPrinter and FillCopyOffsets read these stored values. GetCopyPosition takes its view values
// and centring flags as arguments instead.
void ResultFile::Image::SetCopies(int copiesAcross, int copiesDown, float viewDistance, float viewAngle,
                                  int centreAcross, int centreDown) {
  m_copiesAcross = copiesAcross;
  m_copiesDown = copiesDown;
  m_viewDistance = viewDistance;
  m_viewAngle = viewAngle;
  m_centreAcross = centreAcross;
  m_centreDown = centreDown;
}

void ResultFile::Image::GetCopyPosition(VlxPrinter::Printer* printer, int i, int j, float viewDistance,
                                        float viewAngle, int centreAcross, int centreDown, std::int32_t* x,
                                        std::int32_t* y) const {
  GetCopyPosition(ResultPrinterPage::Of(printer), i, j, viewDistance, viewAngle, centreAcross, centreDown, x, y);
}

void ResultFile::Image::GetCopyPosition(const ResultPrinterPage& page, int i, int j, float viewDistance,
                                        float viewAngle, int centreAcross, int centreDown, std::int32_t* outX,
                                        std::int32_t* outY) const {
  const std::uint32_t da = page.dpiAlong, dc = page.dpiAcross;
  const float px = m_pageOffset ? m_pageOffset->x : 0.0f, py = m_pageOffset ? m_pageOffset->y : 0.0f;
  std::int64_t x0 = ToDots(da, px), y0 = ToDots(dc, py);
  // Centres the whole grid on the physical paper, not the printable area. Example: paper 5100 dots
  // with two 1000-pixel copies at 300 dpi on 600 dpi gives (5100 - 4000) / 2 = 550.
  if (centreAcross && m_dpiX)
    x0 = static_cast<std::int64_t>(
        (double(page.physicalWidth) - double(std::uint64_t(m_copiesAcross) * m_width * da / m_dpiX)) * 0.5);
  if (centreDown && m_dpiY)
    y0 = static_cast<std::int64_t>(
        (double(page.physicalHeight) - double(std::uint64_t(m_copiesDown) * m_height * dc / m_dpiY)) * 0.5);
  // Without lenses, copy i starts i image widths along. In the example above, copy 1 is at 550 +
  // 2000.
  std::int64_t X = x0 + (m_dpiX ? std::int64_t(std::uint64_t(m_width) * da * std::uint64_t(i) / m_dpiX) : 0);
  std::int64_t Y = y0 + (m_dpiY ? std::int64_t(std::uint64_t(m_height) * dc * std::uint64_t(j) / m_dpiY) : 0);
  if (m_lensesPerInch > 0.001 && m_dpiX && m_dpiY) {
    // The viewing zone in dots along: 2 tan(angle / 2) x distance, with centimetres turned into
    // millimetres and then inches. It uses dpiAlong for both orientations. An angle of 0 gives a
    // zone of 0.
    const float zone = float(da) * 2.0f * std::tan(viewAngle * 0.5f * 0.017453292f) * (viewDistance * 10.0f) / 25.4f;
    // Orientation 1 replaces only the down position and orientation 2 only the across one. Any
    // other value, such as the default -1, keeps the plain grid.
    if (m_lensOrientation == 1) {
      // The lens pitch in dots. Example: 600 dpi at 30 lenses per inch is 20 dots.
      const double step = double(dc) / m_lensesPerInch;
      const double size = double(m_height) * dc / m_dpiY;
      Y = y0 + static_cast<std::int64_t>(LensPhaseShift(j, step, size, zone));
    } else if (m_lensOrientation == 2) {
      const double step = double(da) / m_lensesPerInch;
      const double size = double(m_width) * da / m_dpiX;
      X = x0 + static_cast<std::int64_t>(LensPhaseShift(i, step, size, zone));
    }
  }
  if (outX) *outX = static_cast<std::int32_t>(X);
  if (outY) *outY = static_cast<std::int32_t>(Y);
}

VlxVector3 ResultFile::Image::GetCopyPositionMm(VlxPrinter::Printer* printer, int i, int j, float viewDistance,
                                                float viewAngle, int centreAcross, int centreDown) const {
  return GetCopyPositionMm(ResultPrinterPage::Of(printer), i, j, viewDistance, viewAngle, centreAcross, centreDown);
}

VlxVector3 ResultFile::Image::GetCopyPositionMm(const ResultPrinterPage& page, int i, int j, float viewDistance,
                                                float viewAngle, int centreAcross, int centreDown) const {
  std::int32_t x = 0, y = 0;
  GetCopyPosition(page, i, j, viewDistance, viewAngle, centreAcross, centreDown, &x, &y);
  // The position is still computed first, but without resolutions it cannot be turned into tenths
  // of a millimetre.
  if (!page.dpiAlong || !page.dpiAcross) return VlxVector3(0, 0, 0);
  return VlxVector3(float(x) / float(page.dpiAlong) * 25.4f * 10.0f, float(y) / float(page.dpiAcross) * 25.4f * 10.0f,
                    0);
}

void ResultFile::Image::FillCopyOffsets(const ResultPrinterPage& page, int centreAcross, int centreDown,
                                        std::vector<std::int32_t>* across, std::vector<std::int32_t>* down) const {
  // Both vectors must be non-null. A count of zero or less gives an empty list, and Execute then
  // draws nothing.
  across->assign(m_copiesAcross > 0 ? std::size_t(m_copiesAcross) : 0, 0);
  down->assign(m_copiesDown > 0 ? std::size_t(m_copiesDown) : 0, 0);
  // X depends only on i and Y only on j, so one row and one column give the whole grid.
  // Subtracting the printable offset turns paper positions into the device context's origin.
  for (std::size_t i = 0; i < across->size(); ++i) {
    std::int32_t x = 0;
    GetCopyPosition(page, int(i), 0, m_viewDistance, m_viewAngle, centreAcross, centreDown, &x, nullptr);
    (*across)[i] = x - std::int32_t(page.offsetX);
  }
  for (std::size_t j = 0; j < down->size(); ++j) {
    std::int32_t y = 0;
    GetCopyPosition(page, 0, int(j), m_viewDistance, m_viewAngle, centreAcross, centreDown, nullptr, &y);
    (*down)[j] = y - std::int32_t(page.offsetY);
  }
}
