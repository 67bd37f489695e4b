/*
 * Turns a GDI-style font request into a sized FreeType face. MatchFile asks fontconfig for a file.
 * Open loads it, derives the pixel size, ascent and descent from the Windows metrics of its OS/2
 * table, and sets the load and render modes and the synthetic bold and italic. Advance and Render
 * both go through Impl::Load, so every glyph that is measured or drawn carries the same styles;
 * advances are cached per character because the size is fixed once Open returns. DecodeAnsi turns
 * bytes into code points, taking valid UTF-8 sequences and mapping any other byte through
 * Windows1252.
 */
#include "platform/d3dx9/D3dxFontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace d3dx {

namespace {

// Beyond this a single glyph would not fit an atlas page anyway.
constexpr int kMaxPixelSize = 400;
// GDI's size when none is asked for: a 16-pixel cell.
constexpr int kDefaultCellHeight = 16;

// The fontconfig calls in MatchFile run under this lock, one match at a time.
std::mutex g_fontconfigLock;

// The language a GDI character set stands for, so that a face that is not
// installed is replaced by one that has its letters.
const char* LanguageOf(DWORD charSet) {
  // Character sets not listed add no language to the pattern.
  switch (charSet) {
    case 128: return "ja";
    case 129: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 186: return "lt";
    case 204: return "ru";
    case 222: return "th";
    case 238: return "pl";
    default: return nullptr;
  }
}

// lround rounds halves away from zero: RoundDiv(5, 2) is 3.
int RoundDiv(double a, double b) { return static_cast<int>(std::lround(a / b)); }

std::string MatchFile(const FontRequest& r, int* index, std::string* family) {
  std::lock_guard<std::mutex> guard(g_fontconfigLock);
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  // Arial itself is not installed; Liberation Sans has its metrics.
  std::string name = r.face;
  if (strcasecmp(name.c_str(), "Arial") == 0) name = "Liberation Sans";
  // The requested name goes first and the generic family second, so fontconfig prefers the name
  // and falls back to the generic kind.
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // The low two bits are the pitch and the high nibble the family: pitch 1 or family 0x30 chooses
  // monospace, family 0x10 serif, and anything else sans-serif.
  const DWORD kind = r.pitchAndFamily & 0xF0;
  const bool fixed = (r.pitchAndFamily & 0x3) == 1 || kind == 0x30;
  const char* generic = fixed ? "monospace" : kind == 0x10 ? "serif" : "sans-serif";
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  // Weight 0 is requested as 400; FcWeightFromOpenType converts the OpenType scale to
  // fontconfig's.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(r.weight == 0 ? 400 : static_cast<int>(r.weight)));
  FcPatternAddInteger(pattern, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (const char* lang = LanguageOf(r.charSet))
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  // The configured and default substitutions fill in the rest of the pattern before matching.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};
  std::string file;
  FcChar8* value = nullptr;
  // A match without a file name gives an empty string, which Open treats as failure; a missing
  // index means face 0.
  if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) file = reinterpret_cast<const char*>(value);
  if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) *family = reinterpret_cast<const char*>(value);
  if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
  FcPatternDestroy(match);
  return file;
}

}  // namespace

// Owns the FreeType library and face and frees them in the destructor, so every early return in
// Open releases what was opened.
struct FontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Int32 loadFlags = FT_LOAD_DEFAULT;
  FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
  bool embolden = false;
  bool oblique = false;
  std::unordered_map<char32_t, int> advances;

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Loads the glyph of ch into the face's slot, with the synthetic styles.
  bool Load(char32_t ch) {
    // A character the charmap lacks gets index 0, the face's missing-glyph box. Oblique and
    // embolden apply only to outline glyphs; a bitmap glyph is loaded unchanged.
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (FT_Load_Glyph(face, index, loadFlags) != 0) return false;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (oblique) FT_GlyphSlot_Oblique(face->glyph);
      if (embolden) FT_GlyphSlot_Embolden(face->glyph);
    }
    return true;
  }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const FontRequest& r) {
  int index = 0;
  std::string family;
  const std::string file = MatchFile(r, &index, &family);
  if (file.empty()) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Face(impl->library, file.c_str(), index, &impl->face) != 0) return nullptr;
  FT_Face face = impl->face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
  // The Unicode charmap lets FT_Get_Char_Index take code points.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  // GDI's line metrics of a TrueType font: the Windows ascent and descent
  // of the OS/2 table.
  const double upem = face->units_per_EM;
  // Starts from FreeType's ascender and descender. These are kept when there is no OS/2 table, its
  // version is 0xFFFF, or its Windows metrics sum to 0. If they too sum to nothing, the whole em
  // counts as ascent.
  double winAscent = face->ascender;
  double winDescent = -face->descender;
  double averageWidth = 0;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
    averageWidth = os2->xAvgCharWidth;
  }
  if (winAscent + winDescent <= 0) {
    winAscent = upem;
    winDescent = 0;
  }

  std::unique_ptr<FontFace> f(new FontFace(std::move(impl)));
  Impl& m = *f->m_impl;
  // A positive height is the cell (ascent + descent) and 0 means a 16-pixel cell; a negative
  // height is the em size and leaves cell at 0.
  int cell = r.height > 0 ? r.height : r.height == 0 ? kDefaultCellHeight : 0;
  if (cell > 0) {
    cell = std::min(cell, kMaxPixelSize);
    // The em is scaled so that the Windows ascent plus descent fills the cell. With upem 2048,
    // winAscent 1900, winDescent 500 and cell 16: ppem = round(16 * 2048 / 2400) = 14, ascent =
    // round(16 * 1900 / 2400) = 13, and descent 3, so the two always sum to the cell.
    f->m_ppem = std::max(1, RoundDiv(cell * upem, winAscent + winDescent));
    f->m_ascent = RoundDiv(cell * winAscent, winAscent + winDescent);
    f->m_descent = cell - f->m_ascent;
  } else {
    // An em height is used as ppem directly and scales the Windows metrics: -12 with the numbers
    // above gives ascent round(1900 * 12 / 2048) = 11 and descent round(500 * 12 / 2048) = 3.
    f->m_ppem = std::min(-static_cast<long>(r.height), static_cast<long>(kMaxPixelSize));
    f->m_ascent = RoundDiv(winAscent * f->m_ppem, upem);
    f->m_descent = RoundDiv(winDescent * f->m_ppem, upem);
  }
  int hppem = f->m_ppem;
  // A width scales horizontally so the OS/2 average width matches it: width 8 with xAvgCharWidth
  // 1000 and upem 2048 gives round(16.38) = 16 pixels across the em. Without an OS/2 average the
  // width is not used.
  if (r.width > 0 && averageWidth > 0)
    hppem = std::clamp(RoundDiv(std::min<double>(r.width, kMaxPixelSize) * upem, averageWidth), 1, kMaxPixelSize);
  // This must come before any Advance call, including the fallback average width, since advances
  // are measured at this size.
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(hppem), static_cast<FT_UInt>(f->m_ppem)) != 0) return nullptr;

  if (r.quality == 3 /* NONANTIALIASED_QUALITY */) {
    m.loadFlags = FT_LOAD_TARGET_MONO;
    m.renderMode = FT_RENDER_MODE_MONO;
  } else {
    m.loadFlags = FT_LOAD_TARGET_NORMAL;
  }
  // A bold or italic request the face cannot meet is drawn slanted or
  // thickened, as GDI simulates it.
  m.embolden = r.weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  m.oblique = r.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  f->m_averageWidth = averageWidth > 0 ? RoundDiv(averageWidth * hppem, upem) : f->Advance(U'x');
  f->m_file = file;
  f->m_faceIndex = index;
  f->m_family = family;
  return f;
}

int FontFace::Advance(char32_t ch) {
  // Control characters and DEL measure 0 and are never loaded.
  if (ch < 0x20 || ch == 0x7F) return 0;
  auto it = m_impl->advances.find(ch);
  if (it != m_impl->advances.end()) return it->second;
  // The 26.6 advance is rounded to whole pixels: 700 (10.94 px) + 32 = 732, shifted right by 6,
  // gives 11. A glyph that fails to load is cached with advance 0.
  const int advance = m_impl->Load(ch) ? static_cast<int>((m_impl->face->glyph->advance.x + 32) >> 6) : 0;
  m_impl->advances.emplace(ch, advance);
  return advance;
}

bool FontFace::Render(char32_t ch, GlyphImage* image) {
  *image = GlyphImage{};
  // A control character renders as an empty image with success, so the font draws nothing and
  // moves the pen by 0.
  if (ch < 0x20 || ch == 0x7F) return true;
  if (!m_impl->Load(ch)) return false;
  FT_GlyphSlot slot = m_impl->face->glyph;
  if (FT_Render_Glyph(slot, m_impl->renderMode) != 0) return false;
  const FT_Bitmap& b = slot->bitmap;
  image->width = static_cast<int>(b.width);
  image->height = static_cast<int>(b.rows);
  image->left = slot->bitmap_left;
  image->top = slot->bitmap_top;
  image->advance = Advance(ch);
  image->coverage.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    BYTE* out = image->coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(image->width);
    for (int x = 0; x < image->width; ++x) {
      if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono rows pack 8 pixels per byte, most significant bit first; a set bit becomes full
        // coverage.
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // Gray levels other than 256 are stretched to 0..255, and the max guards against num_grays
        // below 2. Any other pixel mode fails the render.
        out[x] = static_cast<BYTE>(b.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, b.num_grays - 1));
      } else {
        return false;
      }
    }
  }
  return true;
}

char32_t Windows1252(BYTE b) {
  static const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80..0x9F are looked up; every other byte maps to the code point of the same value.
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

std::u32string DecodeAnsi(const char* text, INT count) {
  std::u32string out;
  DecodeAnsi(text, count, &out);
  return out;
}

void DecodeAnsi(const char* text, INT count, std::u32string* decoded) {
  std::u32string& out = *decoded;
  out.clear();
  if (!text) return;
  const auto* s = reinterpret_cast<const BYTE*>(text);
  // A count beyond the terminating NUL stops there rather than reading
  // past the caller's text.
  size_t n = 0;
  while ((count < 0 || n < static_cast<size_t>(count)) && s[n]) ++n;
  for (size_t i = 0; i < n;) {
    const BYTE b = s[i];
    // The lead byte decides how many continuation bytes follow: F0..F4 three, E0..EF two, C2..DF
    // one. ASCII, stray continuation bytes, C0, C1 and F5..FF take the single-byte path.
    const int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    char32_t cp = 0;
    // A sequence cut off by the end of the text is invalid: i + extra must still lie inside n.
    bool valid = extra > 0 && i + static_cast<size_t>(extra) < n;
    if (valid) {
      // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
      // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = b & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) {
        const BYTE c = s[i + static_cast<size_t>(k)];
        if ((c & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        cp = (cp << 6) | (c & 0x3F);
      }
      // Overlong forms, surrogates and values past Unicode are no UTF-8.
      const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
      if (valid && (cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) valid = false;
    }
    if (valid) {
      out.push_back(cp);
      i += static_cast<size_t>(extra) + 1;
    } else {
      // An invalid start consumes only one byte, so the bytes after it are decoded afresh: E9
      // followed by 'a' yields U+00E9 and then 'a'.
      out.push_back(Windows1252(b));
      ++i;
    }
  }
}

}  // namespace d3dx
