/*
 * Reads one image file through one of three back ends, chosen in Open from the extension and the
 * first six bytes: a Gdiplus bitmap for GIF frames, the PSD loader for layered documents, and
 * DecodeImage for everything else. Sub-layer numbers map to a GIF frame, a PSD link entry or a
 * decoded image. SourceBlock turns any of them, or -1 for the whole image, into a Block that
 * ReadSublayer and ReadRegion copy out, using Paint wherever several sources overlap. PSD files
 * over WholeLoadLimit keep only their records at Open. LoadLayer later reads the still-open
 * descriptor again, while the static hooks check it against the header_ snapshot and decode into
 * the buffer given to SetLazyTarget. The blank buffer of CreateBlank, filled through GetPixels and
 * written by SaveAsJpeg, shares no state with reading.
 */
#include "model/SVImageFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/imagedecode/JpegWriter.h"
#include "psd/PsdLoad.h"
#include "psd/PsdStatus.h"

// A block of source pixels with its place in the image.
struct SVImageFile::Block {
  // Points into `owned` or into memory held by Document or Image, so it is valid only until Close;
  // null when there are no pixels.
  const std::uint8_t* pixels = nullptr;
  // Position of the top-left pixel in image coordinates (0, 0 for GIF frames and single images)
  // and size in pixels; rows are packed, width x bytes a pixel apart.
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> owned;
};

namespace {

// Returns the text from the last dot on, lowercased, or "" when the last path component has no
// dot: "dir/Scan.PSD" gives ".psd", "v1.2/scan" gives "", "a.tar.GZ" gives ".gz".
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t ClampI32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

// Negative values become 0; values past 4294967295 become 4294967295.
std::uint32_t ClampU32(std::int64_t v) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Paints `src` (bpp bytes a pixel, alpha last) over `dst`: a pixel with
// alpha 0 is skipped, one where nothing was painted yet is copied, anything
// else is blended over what is there.
void Paint(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t* painted, int bpp) {
  // The alpha byte is the last of each pixel: index 3 for B, G, R, A and index 4 for the
  // CMYK-plus-alpha kind.
  const int alpha = bpp - 1;
  if (src[alpha] == 0) return;
  // The first pixel to land on a spot is copied whole, alpha included, so it is not mixed with the
  // zero bytes the target starts with.
  if (!*painted) {
    std::memcpy(dst, src, static_cast<std::size_t>(bpp));
    *painted = 1;
    return;
  }
  // Straight, non-premultiplied over blend: with alpha 128 (a ≈ 0.502), source 200 over 100 gives
  // about 150.2, stored as 150 because the cast truncates.
  const double a = src[alpha] / 255.0;
  for (int c = 0; c < alpha; ++c) {
    const double v = (a * (src[c] / 255.0) + (1 - a) * (dst[c] / 255.0)) * 255.0;
    dst[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  // Coverage combines as 1 - (1 - dstA)(1 - srcA): two pixels of alpha 128 give about 191.
  const double outAlpha = (1 - (1 - dst[alpha] / 255.0) * (1 - a)) * 255.0;
  dst[alpha] = static_cast<std::uint8_t>(std::clamp(outAlpha, 0.0, 255.0));
}

// Paints a whole block at (x, y) relative to the target's origin.
void PaintBlock(const std::uint8_t* src, std::int64_t sw, std::int64_t sh, std::int64_t x, std::int64_t y,
                std::uint8_t* dst, std::int64_t dw, std::int64_t dh, std::vector<std::uint8_t>* painted, int bpp) {
  // Rows and columns start past any negative offset and stop at the target's edge, so only the
  // overlap is painted: with y = -3, source row 3 lands on target row 0. `painted` holds one flag
  // per target pixel, indexed like the target.
  for (std::int64_t row = std::max<std::int64_t>(0, -y); row < sh && row + y < dh; ++row)
    for (std::int64_t col = std::max<std::int64_t>(0, -x); col < sw && col + x < dw; ++col) {
      const std::int64_t at = (row + y) * dw + col + x;
      Paint(src + (row * sw + col) * bpp, dst + at * bpp, &(*painted)[static_cast<std::size_t>(at)], bpp);
    }
}

}  // namespace

SVImageFile::SVImageFile(std::uint32_t wholeLoadLimit, std::uint32_t useGroupLinks, std::uint32_t mergedOnly)
    : UseGroupLinks(useGroupLinks), WholeLoadLimit(wholeLoadLimit), MergedOnly(mergedOnly) {}

SVImageFile::~SVImageFile() { Close(); }

// Returns to the not-open state and may be called any number of times, since each release checks
// its handle first.
void SVImageFile::Close() {
  if (Document) PsdFree(Document);
  Document = nullptr;
  Image = DecodedImageList{};
  GifBitmap.reset();
  LayerLinks.clear();
  GroupLinks.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  backend_ = Backend::None;
  LoadLayersLazily = 0;
  blank_.clear();
  blankWidth_ = blankHeight_ = 0;
}

HRESULT SVImageFile::Open(const char* path, int* errorKind) {
  Close();
  if (!path) return E_FAIL;
  FileName = path;
  // O_NONBLOCK keeps the open from waiting on a FIFO or device, which the regular-file check then
  // rejects; O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return E_FAIL;
  fd_ = fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return E_FAIL;
  }
  std::uint8_t magic[6] = {};
  // pread reads at offset 0 without moving the file offset; a file under six bytes cannot pass as
  // GIF, but one of four or five bytes can still show the PSD signature.
  const ssize_t got = pread(fd, magic, sizeof magic, 0);
  const bool isGif = got == 6 && (std::memcmp(magic, "GIF87a", 6) == 0 || std::memcmp(magic, "GIF89a", 6) == 0);
  const bool isPsd = got >= 4 && std::memcmp(magic, "8BPS", 4) == 0;
  const std::string ext = LowerExtension(FileName);
  HRESULT hr = E_FAIL;
  // A ".psd" name needs the PSD signature too; without it hr stays E_FAIL and no other back end is
  // tried.
  if (ext == ".psd") {
    if (isPsd) {
      // The size from fstat picks the PSD mode: above WholeLoadLimit only records are read now and
      // pixels come later through LoadLayer.
      LoadLayersLazily = static_cast<std::uint64_t>(st.st_size) > WholeLoadLimit ? 1 : 0;
      hr = OpenPsd(errorKind);
    }
  } else if (ext == ".gif" || isGif) {
    if (isGif) {
      std::vector<std::uint8_t> bytes;
      // Reading through /proc/self/fd uses the descriptor checked above, not the path again, so a
      // file put at the path afterwards is not the one read; at most maxFileBytes are accepted.
      hr = ReadRegularFile(("/proc/self/fd/" + std::to_string(fd)).c_str(), kPictureDecodeLimits.maxFileBytes, &bytes);
      if (SUCCEEDED(hr)) {
        GifBitmap = std::make_unique<Gdiplus::Bitmap>(bytes.data(), bytes.size());
        const Gdiplus::Status status = GifBitmap->GetLastStatus();
        hr = status == Gdiplus::Ok ? S_OK : status == Gdiplus::OutOfMemory ? E_OUTOFMEMORY : E_FAIL;
        if (SUCCEEDED(hr)) backend_ = Backend::Gif;
      }
    }
  } else {
    std::vector<std::uint8_t> bytes;
    hr = ReadRegularFile(("/proc/self/fd/" + std::to_string(fd)).c_str(), kPictureDecodeLimits.maxFileBytes, &bytes);
    if (SUCCEEDED(hr)) {
      ImageDecodeOptions options;
      // TGA is allowed only when the name says so; CMYK images stay CMYK and are handed out as
      // pixel kind 2.
      options.allowTga = ext == ".tga";
      options.keepCmyk = true;
      hr = DecodeImage(bytes.data(), bytes.size(), options, &Image);
      if (SUCCEEDED(hr)) backend_ = Backend::Magick;
    }
  }
  // Any failure undoes the partial open; an errorKind of 2 from OpenPsd survives because only out
  // of memory writes it here.
  if (FAILED(hr)) {
    Close();
    if (hr == E_OUTOFMEMORY) {
      if (errorKind) *errorKind = 1;
      return E_OUTOFMEMORY;
    }
    return E_FAIL;
  }
  return S_OK;
}

// --- PSD ---------------------------------------------------------------

void SVImageFile::PsdSetup(PsdDocument* doc, void* self) {
  // Runs for every PSD load, at Open and in LoadLayer, binding the hooks to this object through
  // userData.
  SVImageFile* me = static_cast<SVImageFile*>(self);
  doc->hooks.userData = me;
  doc->hooks.layerFilter = PsdFilter;
  // OpenPsd clears header_ before loading, so during Open the width reads 0 and no providers are
  // installed; they serve only the reads of LoadLayer.
  if (!me->LoadLayersLazily || !me->header_.width) return;  // the records-only read at Open
  doc->hooks.layerBufferProvider = PsdProvide;
  doc->hooks.mergedBufferProvider = PsdProvide;
}

int SVImageFile::PsdFilter(PsdDocument* doc, int index) {
  SVImageFile* me = static_cast<SVImageFile*>(doc->hooks.userData);
  const HeaderSnapshot& h = me->header_;
  // At Open the filter returns 0 for every record of a lazy document and 1 otherwise; past this
  // line it checks a re-read of the file.
  if (!h.width) return me->LoadLayersLazily ? 0 : 1;  // Open: records only on demand, else everything
  // The re-read must match the snapshot from Open in header fields and layer count, and the index
  // must be in range before either layer array is indexed.
  const bool same = doc->width == h.width && doc->height == h.height && doc->colorMode == h.colorMode &&
                    doc->depth == h.depth && doc->channelCount == h.channels && doc->layerCount == h.layerCount &&
                    index >= 0 && index < doc->layerCount;
  const PsdDocumentLayer* l = same ? &doc->layers[index] : nullptr;
  // A moved or resized layer rectangle counts as a changed file, which makes LoadLayer refuse the
  // read.
  if (!l || l->left != h.layers[index].left || l->top != h.layers[index].top ||
      l->right != h.layers[index].right || l->bottom != h.layers[index].bottom) {
    me->headerChanged_ = true;
    return 0;
  }
  // Only the requested record is selected, or every record when MergedOnly.
  return me->MergedOnly || index == me->LazyLayerIndex;
}

void* SVImageFile::PsdProvide(PsdDocument* doc, int width, int height, int kind, std::size_t required,
                              std::size_t* provided) {
  SVImageFile* me = static_cast<SVImageFile*>(doc->hooks.userData);
  // Color mode 4 is the CMYK mode whose data goes out as pixel kind 2.
  const bool cmyk = me->header_.colorMode == 4;
  const bool wanted = cmyk ? kind == PsdPixelKind::CmykAlpha : kind != PsdPixelKind::CmykAlpha;
  // A merged read (LazyLayerIndex below 0) must have the size recorded at Open.
  if (me->LazyLayerIndex < 0 && (width != me->header_.width || height != me->header_.height)) {
    me->headerChanged_ = true;
    return nullptr;
  }
  if (!wanted) {
    // The merged image of a CMYK document also comes as ARGB, which is not
    // handed out.
    try {
      // The unwanted buffer still gets zeroed memory of the required size so decoding can go on;
      // its contents are dropped, and out of memory returns null.
      me->scratch_.assign(required, 0);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    *provided = required;
    return me->scratch_.data();
  }
  *provided = me->LazyTargetBytes;
  return me->LazyTarget;
}

HRESULT SVImageFile::OpenPsd(int* errorKind) {
  // A zero header tells PsdSetup and PsdFilter that this is the Open load.
  header_ = HeaderSnapshot{};
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  PsdDocument* doc = nullptr;
  // Lazy documents load records only; others are decoded whole, merged image included.
  const int status = LoadLayersLazily ? PsdLoadLayers(&doc, self.c_str(), PsdSetup, this)
                                      : PsdLoad(&doc, self.c_str(), PsdSetup, this);
  if (status == PsdStatus::OutOfMemory) {
    if (errorKind) *errorKind = 1;
    return E_OUTOFMEMORY;
  }
  // Unsupported layer effects are told apart through errorKind 2.
  if (status == PsdStatus::UnknownEffect) {
    if (errorKind) *errorKind = 2;
    return E_FAIL;
  }
  if (status != PsdStatus::Ok || !doc) return E_FAIL;
  Document = doc;
  backend_ = Backend::Psd;
  // Snapshot of the header and of each layer rectangle, which PsdFilter compares on every later
  // LoadLayer.
  header_.width = doc->width;
  header_.height = doc->height;
  header_.colorMode = doc->colorMode;
  header_.depth = doc->depth;
  header_.channels = doc->channelCount;
  header_.layerCount = doc->layerCount;
  for (int i = 0; i < doc->layerCount; ++i)
    header_.layers.push_back({doc->layers[i].left, doc->layers[i].top, doc->layers[i].right, doc->layers[i].bottom});
  BuildLinks();
  return S_OK;
}

// The per-layer list and the group list, walking the records bottom first.
void SVImageFile::BuildLinks() {
  // Records run bottom first, so a group's SectionEnd marker comes before its members and its
  // folder record after them: SectionEnd raises depth, a folder lowers it, and each step into
  // depth 1 starts a new top-level group number. Every pixel layer gets its own LayerLinks entry;
  // in GroupLinks, layers at depth 0 or 1 stand alone while deeper ones collect until the next
  // marker. Example: [End, A, End, B, C, Folder, D, Folder] gives {1,[A]}, {1,[B,C]}, {1,[D]}.
  int depth = 0, group = 0;
  std::vector<int> collected;
  for (int i = 0; i < Document->layerCount; ++i) {
    const PsdDocumentLayer& l = Document->layers[i];
    // Taken before the record changes depth, so a closing folder tags the members it flushes with
    // their own group.
    const int linkId = depth != 0 ? group : 0;
    if (l.pixelDataIrrelevant) {
      if (!collected.empty()) GroupLinks.push_back({linkId, collected});
      collected.clear();
      if (l.sectionType == PsdSectionType::OpenFolder || l.sectionType == PsdSectionType::ClosedFolder) {
        --depth;
      } else if (l.sectionType == PsdSectionType::SectionEnd) {
        if (++depth == 1) ++group;
      }
      continue;
    }
    LayerLinks.push_back({linkId, {i}});
    collected.push_back(i);
    if (depth == 0 || depth == 1) {
      GroupLinks.push_back({linkId, collected});
      collected.clear();
    }
  }
}

bool SVImageFile::EntryBounds(const LayerLink& entry, std::int64_t* x, std::int64_t* y, std::int64_t* w,
                              std::int64_t* h) const {
  // An empty entry or no document returns false and leaves the outputs as they were.
  if (entry.LayerIndices.empty() || !Document) return false;
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
  for (int index : entry.LayerIndices) {
    const PsdDocumentLayer& l = Document->layers[index];
    left = std::min<std::int64_t>(left, l.left);
    top = std::min<std::int64_t>(top, l.top);
    // Union of member rectangles from left/top plus width/height, negative sizes taken as 0:
    // layers at (0,0) 10x10 and (5,20) 10x5 give x 0, y 0, w 15, h 25; the 64-bit sums cannot
    // overflow.
    right = std::max<std::int64_t>(right, std::int64_t{l.left} + std::max(l.width, 0));
    bottom = std::max<std::int64_t>(bottom, std::int64_t{l.top} + std::max(l.height, 0));
  }
  *x = left;
  *y = top;
  *w = right - left;
  *h = bottom - top;
  return true;
}

HRESULT SVImageFile::LoadLayer(int index) {
  // Outside lazy mode the pixels already sit in Document.
  if (!LoadLayersLazily) return S_OK;
  // SetLazyTarget must come first; the hooks decode into that buffer.
  if (!LazyTarget) return E_FAIL;
  // PsdFilter and PsdProvide read this to pick the record and to tell merged reads (below 0) from
  // layer reads.
  LazyLayerIndex = index;
  headerChanged_ = false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  PsdDocument* doc = nullptr;
  // MergedOnly turns every on-demand read into a merged read.
  const int status = index < 0 || MergedOnly ? PsdLoadMerged(&doc, self.c_str(), PsdSetup, this)
                                             : PsdLoadLayers(&doc, self.c_str(), PsdSetup, this);
  if (status == PsdStatus::Ok && doc && (doc->width != header_.width || doc->height != header_.height ||
                                         doc->colorMode != header_.colorMode))
    headerChanged_ = true;
  if (headerChanged_ || status != PsdStatus::Ok || !doc) {
    if (doc) PsdFree(doc);
    // A changed file reads as E_FAIL even when memory also ran out.
    return status == PsdStatus::OutOfMemory && !headerChanged_ ? E_OUTOFMEMORY : E_FAIL;
  }
  // The records are those of Open (the filter compared them); the pixels
  // went into the caller's buffer, so the document of Open stays.
  PsdFree(doc);
  return S_OK;
}

// Pixels of one layer record: decoded on demand into a block of its own,
// or the document's.
HRESULT SVImageFile::LayerPixels(int record, Block* block) {
  // `record` is a position in Document->layers, not a sub-layer number.
  const PsdDocumentLayer& l = Document->layers[record];
  const int bpp = Bpp();
  block->x = l.left;
  block->y = l.top;
  block->width = std::max(l.width, 0);
  block->height = std::max(l.height, 0);
  const std::size_t bytes = static_cast<std::size_t>(block->width * block->height * bpp);
  // Empty layers return with null pixels; callers skip them.
  if (bytes == 0) return S_OK;
  if (LoadLayersLazily) {
    try {
      block->owned.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // The block's own zeroed buffer replaces any lazy target set before, then the file is read
    // again for this record alone.
    SetLazyTarget(block->owned.data(), bytes);
    const HRESULT hr = LoadLayer(record);
    if (FAILED(hr)) return hr;
    block->pixels = block->owned.data();
    return S_OK;
  }
  // Non-lazy reads borrow the document's arrays without a copy, taking the CMYK-plus-alpha array
  // at 5 bytes a pixel.
  block->pixels = bpp == 5 ? l.cmykAlpha : reinterpret_cast<const std::uint8_t*>(l.argb);
  if (!block->pixels) {
    block->width = block->height = 0;  // a layer without pixels
  }
  return S_OK;
}

// --- queries -----------------------------------------------------------

const DecodedImage* SVImageFile::MagickImage(std::uint32_t s) const {
  const std::size_t n = Image.images.size();
  // With two or more images the first is skipped: for three images, s 0 and 1 map to images 1 and
  // 2 and s 2 gives null; a single image is s 0.
  const std::size_t index = n >= 2 ? std::size_t{s} + 1 : s;
  return index < n ? &Image.images[index] : nullptr;
}

std::uint32_t SVImageFile::GetWidth() const {
  switch (backend_) {
    case Backend::Gif: return GifBitmap->GetWidth();
    // Clamped so a negative size reads as 0.
    case Backend::Psd: return ClampU32(Document->width);
    case Backend::Magick: return Image.images.front().width;
    case Backend::None: break;
  }
  return 0;
}

std::uint32_t SVImageFile::GetHeight() const {
  switch (backend_) {
    case Backend::Gif: return GifBitmap->GetHeight();
    case Backend::Psd: return ClampU32(Document->height);
    case Backend::Magick: return Image.images.front().height;
    case Backend::None: break;
  }
  return 0;
}

int SVImageFile::GetPixelKind() const {
  switch (backend_) {
    case Backend::Gif: return 1;
    // Kind 2 (5 bytes a pixel) for CMYK documents and CMYK decoded images; GIF frames are always
    // kind 1.
    case Backend::Psd: return Document->colorMode == 4 ? 2 : 1;
    case Backend::Magick: return Image.images.front().cmyk ? 2 : 1;
    case Backend::None: break;
  }
  return 0;
}

std::uint32_t SVImageFile::GetSublayerCount() const {
  switch (backend_) {
    case Backend::Gif: return GifBitmap->GetFrameCount(&Gdiplus::FrameDimensionTime);
    // PSD entries follow UseGroupLinks through Links().
    case Backend::Psd: return static_cast<std::uint32_t>(Links().size());
    case Backend::Magick: {
      const std::size_t n = Image.images.size();
      // Matches MagickImage: with several images the first is not counted.
      return static_cast<std::uint32_t>(n >= 2 ? n - 1 : n);
    }
    case Backend::None: break;
  }
  return 0;
}

void SVImageFile::GetSublayerBounds(std::uint32_t s, std::uint32_t* width, std::uint32_t* height, std::int32_t* x,
                                    std::int32_t* y) const {
  std::int64_t bx = 0, by = 0, bw = 0, bh = 0;
  // Out-of-range s returns before any output is touched.
  if (s >= GetSublayerCount()) return;
  if (backend_ == Backend::Gif) {
    // Every GIF frame reports the full screen at 0, 0, as SourceBlock hands out whole locked
    // frames.
    bw = GetWidth();
    bh = GetHeight();
  } else if (backend_ == Backend::Psd) {
    EntryBounds(Links()[s], &bx, &by, &bw, &bh);
  } else if (const DecodedImage* image = MagickImage(s)) {
    bw = image->width;
    bh = image->height;
    // Page offsets count only in multi-image files.
    if (Image.images.size() >= 2) {
      bx = image->pageX;
      by = image->pageY;
    }
  }
  if (width) *width = ClampU32(bw);
  if (height) *height = ClampU32(bh);
  if (x) *x = ClampI32(bx);
  if (y) *y = ClampI32(by);
}

std::string SVImageFile::GetSublayerName(std::uint32_t s) const {
  if (s >= GetSublayerCount()) return "";
  if (backend_ == Backend::Psd) {
    // The entry's first member is its lowest record.
    const PsdDocumentLayer& l = Document->layers[Links()[s].LayerIndices.front()];
    if (l.unicodeNameUtf8) return l.unicodeNameUtf8;
    // strnlen bounds the fixed-size field in case the name fills it without a terminator.
    return std::string(l.name, strnlen(l.name, sizeof l.name));
  }
  if (backend_ == Backend::Magick) return MagickImage(s)->layerName;
  return "";
}

int SVImageFile::GetSublayerLinkId(std::uint32_t s) const {
  return backend_ == Backend::Psd && s < GetSublayerCount() ? Links()[s].LinkId : 0;
}

// --- pixels ------------------------------------------------------------

HRESULT SVImageFile::ReadSublayer(std::uint32_t s, void* destination, std::size_t destinationBytes) {
  if (!destination) return E_FAIL;
  const int bpp = Bpp();
  if (backend_ == Backend::Psd) {
    // Here s indexes LayerLinks whatever UseGroupLinks says, so each read is one record.
    if (s >= LayerLinks.size()) return E_FAIL;
    const int record = LayerLinks[s].LayerIndices.front();
    const PsdDocumentLayer& l = Document->layers[record];
    const std::size_t bytes = static_cast<std::size_t>(std::int64_t{std::max(l.width, 0)} * std::max(l.height, 0) * bpp);
    if (bytes > destinationBytes) return E_FAIL;
    if (LoadLayersLazily) {
      // Lazy reads decode straight into the caller's buffer with no copy.
      SetLazyTarget(destination, destinationBytes);
      return LoadLayer(record);
    }
    const void* pixels = bpp == 5 ? static_cast<const void*>(l.cmykAlpha) : static_cast<const void*>(l.argb);
    if (pixels) {
      std::memcpy(destination, pixels, bytes);
    } else {
      // A layer without a pixel array reads as transparent.
      std::memset(destination, 0, bytes);
    }
    return S_OK;
  }
  Block block;
  if (s >= GetSublayerCount()) return E_FAIL;
  const HRESULT hr = SourceBlock(static_cast<int>(s), &block);
  if (FAILED(hr)) return hr;
  // The whole block is copied from the start of destination; its position is not used.
  const std::size_t bytes = static_cast<std::size_t>(block.width * block.height * bpp);
  if (bytes > destinationBytes) return E_FAIL;
  if (bytes) std::memcpy(destination, block.pixels, bytes);
  return S_OK;
}

HRESULT SVImageFile::SourceBlock(int s, Block* block) {
  const int bpp = Bpp();
  try {
    if (backend_ == Backend::Gif) {
      const UINT frame = s < 0 ? 0 : static_cast<UINT>(s);
      if (GifBitmap->SelectActiveFrame(&Gdiplus::FrameDimensionTime, frame) != Gdiplus::Ok) return E_FAIL;
      Gdiplus::BitmapData data;
      // Frames are locked as 32-bit ARGB, matching pixel kind 1.
      if (GifBitmap->LockBits(nullptr, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) !=
          Gdiplus::Ok)
        return E_FAIL;
      block->width = data.Width;
      block->height = data.Height;
      const std::uint8_t* rows = static_cast<const std::uint8_t*>(data.Scan0);
      block->owned.resize(static_cast<std::size_t>(block->width * block->height * 4));
      // Rows go one by one because Stride may exceed width x 4, while owned is packed.
      for (std::int64_t y = 0; y < block->height; ++y)
        std::memcpy(&block->owned[static_cast<std::size_t>(y * block->width * 4)], rows + y * data.Stride,
                    static_cast<std::size_t>(block->width * 4));
      GifBitmap->UnlockBits(&data);
      block->pixels = block->owned.data();
      return S_OK;
    }
    if (backend_ == Backend::Magick) {
      const DecodedImage* image = s >= 0 ? MagickImage(static_cast<std::uint32_t>(s)) : &Image.images.front();
      // Every image must match the pixel kind of the first, which Bpp follows.
      if (!image || (image->cmyk ? 5 : 4) != bpp) return E_FAIL;
      block->width = image->width;
      block->height = image->height;
      if (s >= 0 && Image.images.size() >= 2) {
        block->x = image->pageX;
        block->y = image->pageY;
      }
      block->pixels = image->pixels.data();
      // A chosen sub-layer or a single image is handed out without a copy.
      if (s >= 0 || Image.images.size() == 1) return S_OK;
      // The list flattened: every image painted over the first, at its page
      // offset.
      block->owned = image->pixels;
      // All flags start set, so later images blend over the first rather than replacing it.
      std::vector<std::uint8_t> painted(static_cast<std::size_t>(block->width * block->height), 1);
      for (std::size_t i = 1; i < Image.images.size(); ++i) {
        const DecodedImage& next = Image.images[i];
        if ((next.cmyk ? 5 : 4) != bpp) return E_FAIL;
        PaintBlock(next.pixels.data(), next.width, next.height, next.pageX, next.pageY, block->owned.data(),
                   block->width, block->height, &painted, bpp);
      }
      block->pixels = block->owned.data();
      return S_OK;
    }
    if (backend_ != Backend::Psd) return E_FAIL;
    if (s < 0) {
      block->width = Document->width;
      block->height = Document->height;
      const std::size_t bytes = static_cast<std::size_t>(block->width * block->height * bpp);
      if (LoadLayersLazily) {
        block->owned.assign(bytes, 0);
        SetLazyTarget(block->owned.data(), bytes);
        const HRESULT hr = LoadLayer(-1);
        if (FAILED(hr)) return hr;
        block->pixels = block->owned.data();
      } else {
        block->pixels = bpp == 5 ? Document->mergedCmykAlpha : reinterpret_cast<const std::uint8_t*>(Document->mergedArgb);
        // A document without the merged array of the wanted kind fails.
        if (!block->pixels) return E_FAIL;
      }
      return S_OK;
    }
    // Numbers follow Links(), so with UseGroupLinks s is a group entry.
    if (static_cast<std::size_t>(s) >= Links().size()) return E_FAIL;
    const LayerLink& entry = Links()[static_cast<std::size_t>(s)];
    // One member needs no compositing and may borrow the document's pixels.
    if (entry.LayerIndices.size() == 1) return LayerPixels(entry.LayerIndices.front(), block);
    EntryBounds(entry, &block->x, &block->y, &block->width, &block->height);
    block->owned.assign(static_cast<std::size_t>(block->width * block->height * bpp), 0);
    // Flags start clear so each spot takes its first covering member as is; members go in record
    // order, bottom first, so upper layers land on top.
    std::vector<std::uint8_t> painted(static_cast<std::size_t>(block->width * block->height), 0);
    for (int record : entry.LayerIndices) {
      Block layer;
      const HRESULT hr = LayerPixels(record, &layer);
      if (FAILED(hr)) return hr;
      if (layer.pixels)
        PaintBlock(layer.pixels, layer.width, layer.height, layer.x - block->x, layer.y - block->y,
                   block->owned.data(), block->width, block->height, &painted, bpp);
    }
    block->pixels = block->owned.data();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT SVImageFile::ReadRegion(int s, const RECT* rect, void* destination, std::uint32_t pitch) {
  if (!destination || backend_ == Backend::None) return E_FAIL;
  // A null rect covers the whole image as GetWidth and GetHeight report it.
  const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(GetWidth()), static_cast<LONG>(GetHeight())};
  // An inverted rectangle fails; an empty one succeeds and writes nothing.
  if (r.right < r.left || r.bottom < r.top) return E_FAIL;
  const int bpp = Bpp();
  const std::int64_t rw = std::int64_t{r.right} - r.left, rh = std::int64_t{r.bottom} - r.top;
  // Pitch 0 means packed rows; a pitch shorter than one row fails.
  const std::int64_t rowPitch = pitch ? pitch : rw * bpp;
  if (rowPitch < rw * bpp) return E_FAIL;
  Block block;
  const HRESULT hr = SourceBlock(s, &block);
  if (FAILED(hr)) return hr;
  std::uint8_t* dst = static_cast<std::uint8_t*>(destination);
  // Only the rectangle's bytes of each row are cleared; padding between rows is left alone.
  for (std::int64_t y = 0; y < rh; ++y) std::memset(dst + y * rowPitch, 0, static_cast<std::size_t>(rw * bpp));
  if (!block.pixels) return S_OK;
  // Only the overlap of rect and block is copied: rect (10,10)-(50,50) and a 40x20 block at (30,0)
  // give columns 30 to 50 and rows 10 to 20, so ten rows of 20 pixels land at destination column
  // 20, rows 0 to 9.
  const std::int64_t x0 = std::max<std::int64_t>(r.left, block.x), x1 = std::min(std::int64_t{r.right}, block.x + block.width);
  const std::int64_t y0 = std::max<std::int64_t>(r.top, block.y), y1 = std::min(std::int64_t{r.bottom}, block.y + block.height);
  // x0 < x1 ends the loop when nothing overlaps horizontally.
  for (std::int64_t y = y0; y < y1 && x0 < x1; ++y)
    std::memcpy(dst + (y - r.top) * rowPitch + (x0 - r.left) * bpp,
                block.pixels + ((y - block.y) * block.width + (x0 - block.x)) * bpp,
                static_cast<std::size_t>((x1 - x0) * bpp));
  return S_OK;
}

// --- writing -----------------------------------------------------------

int SVImageFile::CreateBlank(std::uint32_t width, std::uint32_t height) {
  try {
    // size_t product of four bytes a pixel, all zero: transparent black.
    blank_.assign(std::size_t{width} * height * 4, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  blankWidth_ = width;
  blankHeight_ = height;
  return 1;
}

// Null before CreateBlank or for a zero-size image.
std::uint8_t* SVImageFile::GetPixels() { return blank_.empty() ? nullptr : blank_.data(); }

HRESULT SVImageFile::SaveAsJpeg(const char* path) {
  if (blank_.empty()) return E_FAIL;
  // The file system's own failure says more than E_FAIL: a full disk
  // must read as one.
  const HRESULT hr = WriteJpegFile(path, blankWidth_, blankHeight_, blank_.data(), 100);
  return FAILED(hr) ? hr : S_OK;
}
