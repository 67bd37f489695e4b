/*
 * Implements ID3DXFont by laying text out with LayOutText and drawing each character as a sprite
 * cut from 512x512 glyph atlas pages. The FontFace renders a character's glyph the first time it
 * is drawn; the glyph is then copied into the current page by shelf packing and cached, and its
 * advance moves the pen whether or not anything is drawn. GetDC hands out the address of the
 * font's Dc member. A global registry of those addresses lets the free functions map an HDC back
 * to a font while they hold the registry lock, and that lock also holds off the destructor. Each
 * font's m_lock serialises its drawing, metrics and advance queries.
 */
#include "platform/d3dx9/D3dxFont.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/D3dxFontFace.h"
#include "platform/d3dx9/D3dxTextLayout.h"

namespace {

// Glyph atlas pages: square A8R8G8B8 textures, white with the coverage in
// alpha, filled shelf by shelf.
constexpr UINT kPageSize = 512;
// Empty texels around each glyph keep linear filtering of a scaled sprite
// from picking up a neighbour.
constexpr int kPadding = 1;

// The cached result for one character: atlas is the glyph's texel rectangle on page, left and top
// its offset from the pen and the baseline, and advance the pen step.
struct Glyph {
  int page = -1;  // -1: nothing to draw (a blank, or no room for it)
  RECT atlas{};
  int left = 0;
  int top = 0;
  int advance = 0;
};

class FontImpl;

// Every living font's device-context object, so that a handle can be
// checked before it is used.
std::mutex g_dcLock;
// Created with the first font; holds the addresses of Dc members, and nothing is read through such
// an address until it is found here.
std::set<const void*>* g_dcs = nullptr;

class FontImpl final : public ID3DXFont {
 public:
  // The object a font's HDC points at.
  struct Dc {
    std::uint64_t tag = 0x4F52564C44584443ull;
    FontImpl* font;
  };

  FontImpl(IDirect3DDevice9* device, std::unique_ptr<d3dx::FontFace> face)
      : m_device(device), m_face(std::move(face)), m_dc{.font = this} {
    // The font holds its own device reference and gives it back in the destructor.
    m_device->AddRef();
    std::lock_guard<std::mutex> guard(g_dcLock);
    if (!g_dcs) g_dcs = new std::set<const void*>;
    g_dcs->insert(&m_dc);
  }
  ~FontImpl() override {
    {
      std::lock_guard<std::mutex> guard(g_dcLock);
      g_dcs->erase(&m_dc);
    }
    if (m_sprite) m_sprite->Release();
    for (IDirect3DTexture9* page : m_pages) page->Release();
    m_device->Release();
  }

  // The font behind a handle, with the registry locked for as long as the
  // caller holds `guard` (the font cannot go away meanwhile).
  static FontImpl* FromDc(HDC dc, std::unique_lock<std::mutex>* guard) {
    *guard = std::unique_lock<std::mutex>(g_dcLock);
    // An address not in the registry is refused before anything is read through it, so a stale or
    // foreign HDC gives null.
    if (!dc || !g_dcs || !g_dcs->count(dc)) return nullptr;
    return reinterpret_cast<const Dc*>(dc)->font;
  }

  ULONG AddRef() override { return ++m_refs; }
  // The decrement is atomic; the object deletes itself when the count reaches 0.
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
  }
  HDC GetDC() override { return reinterpret_cast<HDC>(&m_dc); }

  INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                D3DCOLOR color) override {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Decoded into m_chars, whose storage is reused from the previous call.
    d3dx::DecodeAnsi(text, count, &m_chars);
    const std::u32string& chars = m_chars;
    // A null rect lays out as an empty rectangle at (0, 0); clipping below uses the same r.
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    d3dx::LayOutText(chars, r, format, m_face->Height(), [this](char32_t c) { return m_face->Advance(c); }, &m_layout);
    const d3dx::TextLayout& layout = m_layout;
    // Measuring only: left and right span all lines as placed. For example, lines at x 10 width 40
    // and x 0 width 60 give left 0 and right 60; top is kept.
    if (format & DT_CALCRECT) {
      if (!rect) return 0;
      // With no lines the rectangle collapses to its top-left corner and 0 is returned.
      if (layout.lines.empty()) {
        rect->right = rect->left;
        rect->bottom = rect->top;
        return 0;
      }
      int left = layout.lines.front().x;
      int right = left;
      for (const d3dx::TextLine& line : layout.lines) {
        left = std::min(left, line.x);
        right = std::max(right, line.x + line.width);
      }
      rect->left = left;
      rect->right = right;
      rect->bottom = rect->top + layout.height;
      return layout.height;
    }
    if (layout.lines.empty()) return 0;

    // With the caller's sprite the glyphs join its batch; otherwise the font's own sprite is
    // created once, begun here and ended below.
    ID3DXSprite* s = sprite;
    if (!s) {
      if (!m_sprite && FAILED(D3DXCreateSprite(m_device, &m_sprite))) return 0;
      s = m_sprite;
      if (FAILED(s->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE))) return 0;
    }
    const bool clip = !(format & DT_NOCLIP);
    bool ok = true;
    for (const d3dx::TextLine& line : layout.lines) {
      int pen = line.x;
      // The face's ascent places the baseline below the line's top; a glyph's top edge is then
      // baseline - g->top.
      const int baseline = line.y + m_face->Ascent();
      for (size_t i = line.begin; i < line.end && ok; ++i) {
        const Glyph* g = GlyphOf(chars[i]);
        // A render or atlas failure stops all further drawing; the call still ends its own sprite
        // and then returns 0.
        if (!g) {
          ok = false;
          break;
        }
        // Blank glyphs (page -1) draw nothing but still move the pen by their advance.
        if (g->page >= 0) ok = DrawGlyph(s, *g, pen + g->left, baseline - g->top, clip ? &r : nullptr, color);
        pen += g->advance;
      }
    }
    // End is called only for the sprite this call began; a failing End also turns the result into
    // 0.
    if (!sprite && FAILED(s->End())) ok = false;
    if (!ok) return 0;
    // With DT_VCENTER or DT_BOTTOM the result runs from r's top to the text's bottom: a block
    // placed at top 68 in a rectangle starting at 0, with height 32, returns 100.
    return (format & (DT_VCENTER | DT_BOTTOM)) ? layout.top - r.top + layout.height : layout.height;
  }

  // Only the font's own sprite has device state to hand back; the atlas pages are in
  // D3DPOOL_MANAGED.
  HRESULT OnLostDevice() override {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_sprite ? m_sprite->OnLostDevice() : D3D_OK;
  }
  HRESULT OnResetDevice() override {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_sprite ? m_sprite->OnResetDevice() : D3D_OK;
  }

  // The free functions call this with the registry lock already held; that lock is always taken
  // before m_lock.
  void Metrics(D3dxFontMetrics* m) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m->height = m_face->Height();
    m->ascent = m_face->Ascent();
    m->descent = m_face->Descent();
    m->emHeight = m_face->EmHeight();
    m->averageCharWidth = m_face->AverageCharWidth();
    m->fontFile = m_face->File();
    m->faceIndex = m_face->FaceIndex();
  }
  int Advance(char32_t c) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_face->Advance(c);
  }

 private:
  // The glyph of c, rendered into the atlas at its first use; null when
  // FreeType or the atlas texture fails.
  const Glyph* GlyphOf(char32_t c) {
    // Cached glyphs, blank or placed, return at once; pointers into the unordered_map stay valid
    // as it grows. Failures are not cached, so the next use tries again.
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end()) return &it->second;
    d3dx::GlyphImage image;
    if (!m_face->Render(c, &image)) return nullptr;
    Glyph g;
    g.left = image.left;
    g.top = image.top;
    g.advance = image.advance;
    // Empty images, such as blanks and control characters, keep page -1 and use no atlas space.
    if (image.width > 0 && image.height > 0 && !Place(image, &g)) return nullptr;
    return &m_glyphs.emplace(c, g).first->second;
  }

  // Copies the image into a free place of the atlas. A glyph larger than a
  // page is left undrawn (true, page -1).
  bool Place(const d3dx::GlyphImage& image, Glyph* g) {
    // w and h add one padding texel after the glyph, and the fit test adds another for the texel
    // before it. For example, a 20x30 image takes w 21 and h 31 and needs 22x32 of the page.
    const int w = image.width + kPadding;
    const int h = image.height + kPadding;
    if (w + kPadding > static_cast<int>(kPageSize) || h + kPadding > static_cast<int>(kPageSize)) return true;
    // When the row is full, a new shelf starts below the tallest glyph of the current one.
    if (m_pages.empty() || m_shelfX + w > static_cast<int>(kPageSize)) {
      m_shelfY += m_shelfHeight;
      m_shelfX = kPadding;
      m_shelfHeight = 0;
    }
    // A new page is created when none exists or when the shelf would run past the bottom; packing
    // then restarts at (kPadding, kPadding).
    if (m_pages.empty() || m_shelfY + h > static_cast<int>(kPageSize)) {
      IDirect3DTexture9* page = nullptr;
      if (FAILED(m_device->CreateTexture(kPageSize, kPageSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page,
                                         nullptr)))
        return false;
      D3DLOCKED_RECT lr;
      if (FAILED(page->LockRect(0, &lr, nullptr, 0))) {
        page->Release();
        return false;
      }
      // Cleared to white with zero alpha, so padding and unused texels draw nothing under alpha
      // blending.
      for (UINT y = 0; y < kPageSize; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch);
        std::fill(row, row + kPageSize, 0x00FFFFFFu);
      }
      page->UnlockRect(0);
      // If the vector cannot grow, the new texture is released rather than kept.
      try {
        m_pages.push_back(page);
      } catch (const std::bad_alloc&) {
        page->Release();
        return false;
      }
      m_shelfX = kPadding;
      m_shelfY = kPadding;
      m_shelfHeight = 0;
    }
    // The glyph goes on the last page at the shelf position; atlas excludes the padding, which
    // stays blank around it.
    g->page = static_cast<int>(m_pages.size()) - 1;
    g->atlas = RECT{m_shelfX, m_shelfY, m_shelfX + image.width, m_shelfY + image.height};
    m_shelfX += w;
    m_shelfHeight = std::max(m_shelfHeight, h);
    D3DLOCKED_RECT lr;
    // Only the glyph's rectangle is locked; rows are written through lr.Pitch, with coverage in
    // the alpha byte over white.
    if (FAILED(m_pages.back()->LockRect(0, &lr, &g->atlas, 0))) return false;
    for (int y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch);
      const BYTE* cov = image.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
      for (int x = 0; x < image.width; ++x) row[x] = (static_cast<DWORD>(cov[x]) << 24) | 0x00FFFFFFu;
    }
    m_pages.back()->UnlockRect(0);
    return true;
  }

  // Queues the glyph with its top-left at (x, y), cut to clip when given.
  bool DrawGlyph(ID3DXSprite* sprite, const Glyph& g, int x, int y, const RECT* clip, D3DCOLOR color) {
    RECT src = g.atlas;
    int left = x;
    int top = y;
    int right = x + (src.right - src.left);
    int bottom = y + (src.bottom - src.top);
    if (clip) {
      // Clipping trims the source rectangle by as much as the screen rectangle loses. For example,
      // a glyph at x -3 in a clip starting at 0 loses its 3 leftmost texel columns and is drawn at
      // x 0.
      const int cl = std::max<int>(left, clip->left);
      const int ct = std::max<int>(top, clip->top);
      const int cr = std::min<int>(right, clip->right);
      const int cb = std::min<int>(bottom, clip->bottom);
      // A glyph wholly outside the clip queues nothing, and this does not count as a failure.
      if (cl >= cr || ct >= cb) return true;
      src.left += cl - left;
      src.top += ct - top;
      src.right -= right - cr;
      src.bottom -= bottom - cb;
      left = cl;
      top = ct;
    }
    const D3DXVECTOR3 pos(static_cast<float>(left), static_cast<float>(top), 0.0f);
    return SUCCEEDED(sprite->Draw(m_pages[static_cast<size_t>(g.page)], &src, nullptr, &pos, color));
  }

  // Starts at 1 for the reference handed to the creator.
  std::atomic<ULONG> m_refs{1};
  IDirect3DDevice9* m_device;
  std::unique_ptr<d3dx::FontFace> m_face;
  Dc m_dc;
  std::recursive_mutex m_lock;
  // DrawTextA's text and layout, kept from call to call for their storage.
  std::u32string m_chars;
  d3dx::TextLayout m_layout;
  ID3DXSprite* m_sprite = nullptr;  // for DrawTextA without a sprite
  // Atlas pages in order of creation; only the last receives new glyphs, and m_shelfX, m_shelfY
  // and m_shelfHeight track its free space.
  std::vector<IDirect3DTexture9*> m_pages;
  int m_shelfX = 0;
  int m_shelfY = 0;
  int m_shelfHeight = 0;
  std::unordered_map<char32_t, Glyph> m_glyphs;
};

}  // namespace

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT, BOOL italic,
                        DWORD charSet, DWORD, DWORD quality, DWORD pitchAndFamily, const char* faceName, ID3DXFont** font) {
  // The out pointer is cleared first, so every failure leaves it null.
  if (font) *font = nullptr;
  if (!device || !font) return D3DERR_INVALIDCALL;
  d3dx::FontRequest request;
  request.height = height;
  request.width = width;
  request.weight = weight;
  request.italic = italic;
  request.charSet = charSet;
  request.quality = quality;
  request.pitchAndFamily = pitchAndFamily;
  // GDI keeps 31 characters of a face name.
  if (faceName) request.face.assign(faceName, std::find(faceName, faceName + 31, '\0'));
  std::unique_ptr<d3dx::FontFace> face = d3dx::FontFace::Open(request);
  if (!face) return D3DXERR_INVALIDDATA;
  // The new font takes the face and its own device reference; its count of 1 is the caller's.
  auto* f = new (std::nothrow) FontImpl(device, std::move(face));
  if (!f) return E_OUTOFMEMORY;
  *font = f;
  return D3D_OK;
}

BOOL D3dxFontGetMetrics(HDC dc, D3dxFontMetrics* metrics) {
  // The guard keeps the registry locked until return, so the font cannot be destroyed while its
  // metrics are read.
  std::unique_lock<std::mutex> guard;
  FontImpl* font = FontImpl::FromDc(dc, &guard);
  if (!font || !metrics) return FALSE;
  font->Metrics(metrics);
  return TRUE;
}

INT D3dxFontGetCharAdvance(HDC dc, char32_t character) {
  std::unique_lock<std::mutex> guard;
  FontImpl* font = FontImpl::FromDc(dc, &guard);
  return font ? font->Advance(character) : -1;
}

BOOL D3dxFontGetAdvances(HDC dc, const WCHAR* text, INT count, INT* advances) {
  std::unique_lock<std::mutex> guard;
  FontImpl* font = FontImpl::FromDc(dc, &guard);
  // A count of 0 succeeds with nothing written, even with null pointers.
  if (!font || count < 0 || (count > 0 && (!text || !advances))) return FALSE;
  for (INT i = 0; i < count; ++i) {
    const char16_t u = text[i];
    // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. The second unit gets advance 0 and is skipped.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      advances[i] = font->Advance(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      advances[++i] = 0;
    } else {
      // A lone surrogate is drawn as the missing-character box.
      advances[i] = font->Advance(u >= 0xD800 && u < 0xE000 ? char32_t{0xFFFF} : char32_t{u});
    }
  }
  return TRUE;
}
