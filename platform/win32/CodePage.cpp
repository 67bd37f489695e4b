/*
 * Converts between UTF-8 and UTF-16 for the two accepted code pages, CP_ACP and CP_UTF8, which are
 * handled alike. Each public function checks its arguments and flags first. It then walks the
 * source one character at a time through DecodeUtf8 or EncodeUtf8, counting output units and
 * writing them only when a destination size is given. With size 0 it returns the length needed, so
 * callers call once to size the buffer and again to fill it.
 */
#include "platform/win32/CodePage.h"

#include <cstring>

#include "platform/win32/OsError.h"

namespace {

// Malformed input becomes this value unless the caller asks the conversion to fail.
constexpr char32_t kReplacement = 0xFFFD;

// Any other code page fails with ERROR_INVALID_PARAMETER.
bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// Decodes one UTF-8 sequence at s[0..n). Returns the bytes it takes (at
// least 1) and the code point, or kReplacement with *bad set for a byte
// that does not start a well-formed sequence (overlong forms, surrogates
// and values above U+10FFFF are not well-formed).
int DecodeUtf8(const unsigned char* s, int n, char32_t* out, bool* bad) {
  *bad = false;
  unsigned char b = s[0];
  if (b < 0x80) {
    *out = b;
    return 1;
  }
  int need;
  char32_t c;
  char32_t min;
  // The lead byte gives the number of continuation bytes and the smallest value that length may
  // encode, and `min` then rejects overlong forms. Example: C0 AF decodes to 0x2F, which is below
  // 0x80, so it is rejected.
  if ((b & 0xE0) == 0xC0) {
    need = 1, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    need = 2, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    need = 3, c = b & 0x07, min = 0x10000;
  } else {
    *out = kReplacement, *bad = true;
    // Reached for a continuation byte (0x80 to 0xBF) or a byte from 0xF8 to 0xFF in lead position.
    return 1;
  }
  // Too few bytes are left for the sequence. Only one byte is consumed on any failure, so the
  // caller decodes the rest again: "a" E2 82 gives a, then U+FFFD for E2, then U+FFFD for the lone
  // 82.
  if (need >= n) {
    *out = kReplacement, *bad = true;
    return 1;
  }
  for (int i = 1; i <= need; ++i) {
    if ((s[i] & 0xC0) != 0x80) {
      *out = kReplacement, *bad = true;
      return 1;
    }
    // Example E2 82 AC: c starts at 0x2, becomes 0x82, then 0x20AC, which passes the min of 0x800.
    c = (c << 6) | (s[i] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    *out = kReplacement, *bad = true;
    return 1;
  }
  *out = c;
  return need + 1;
}

// Writes 1 to 4 bytes into `out`, which must hold 4. Both callers pass c no greater than 0x10FFFF.
// Example: U+00A3 gives C2 A3.
int EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcBytes, WCHAR* dst, int dstUnits) {
  // Arguments are checked before flags, so a bad argument reports ERROR_INVALID_PARAMETER even
  // when the flags are also unknown.
  if (!KnownCodePage(codePage) || src == nullptr || srcBytes == 0 || srcBytes < -1 || dstUnits < 0 ||
      (dstUnits > 0 && dst == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((flags & ~MB_ERR_INVALID_CHARS) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // -1 converts the terminator too; the length then counts it.
  const int n = srcBytes == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcBytes;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  int written = 0;
  for (int i = 0; i < n;) {
    char32_t c;
    bool bad;
    i += DecodeUtf8(s + i, n - i, &c, &bad);
    // Without MB_ERR_INVALID_CHARS, the U+FFFD is written like any other character.
    if (bad && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // Values from U+10000 up need a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600,
    // which gives D83D and then DE00.
    const int units = c >= 0x10000 ? 2 : 1;
    // With dstUnits 0 only `written` grows, which gives the size needed.
    if (dstUnits > 0) {
      if (written + units > dstUnits) {
        // Units already written stay in dst, yet the call returns 0.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      if (units == 2) {
        dst[written] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
        dst[written + 1] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        dst[written] = static_cast<WCHAR>(c);
      }
    }
    written += units;
  }
  return written;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcUnits, char* dst, int dstBytes,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  if (!KnownCodePage(codePage) || src == nullptr || srcUnits == 0 || srcUnits < -1 || dstBytes < 0 ||
      (dstBytes > 0 && dst == nullptr) || defaultChar != nullptr || usedDefaultChar != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Unlike MultiByteToWideChar, this function accepts no flag.
  if (flags != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  int n = srcUnits;
  // Counts up to the NUL and then the NUL itself, so the terminator is converted too.
  if (n == -1) {
    n = 0;
    while (src[n] != 0) ++n;
    ++n;
  }
  int written = 0;
  for (int i = 0; i < n; ++i) {
    char32_t c = src[i];
    // A high surrogate joins only with a low one directly after it within n. A lone half of either
    // kind becomes U+FFFD, which is 3 bytes: EF BF BD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    char bytes[4];
    const int k = EncodeUtf8(c, bytes);
    if (dstBytes > 0) {
      if (written + k > dstBytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      std::memcpy(dst + written, bytes, k);
    }
    written += k;
  }
  return written;
}
