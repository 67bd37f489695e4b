/*
 * Converts text between UTF-8, UTF-16 and code page 1251 with iconv. Every conversion opens its
 * own descriptor through IconvHandle for the length of the call and drives it with Run, which
 * collects output chunk by chunk. UTF-8 to code page 1251 goes through UTF-16LE bytes, and the
 * wide helpers pack and unpack those bytes into WCHAR units, low byte first. Only conversions into
 * code page 1251 replace characters the code page lacks with '?'; the others fail on any bad
 * input.
 */
#include "framework/XmlTextConvert.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One iconv conversion descriptor for the length of a call.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (Ok()) iconv_close(m_cd);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // iconv_open returns (iconv_t)-1 on failure, so the destructor closes only a descriptor that
  // actually opened.
  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

std::size_t WideLength(const WCHAR* w) {
  std::size_t n = 0;
  while (w[n]) ++n;
  return n;
}

// Converts `in` with `cd`. With `replaceUnmappable`, an input unit that the
// target lacks becomes `replacement` and `unitSize` bytes are skipped (a
// UTF-16 surrogate pair as one); otherwise any failure fails the call.
bool Run(iconv_t cd, const char* in, std::size_t inLen, std::string* out, bool replaceUnmappable) {
  out->clear();
  // dst restarts at the buffer's start on each pass and only the bytes written are appended, so
  // E2BIG just loops to drain more input.
  std::vector<char> buf(inLen * 4 + 16);
  char* src = const_cast<char*>(in);
  std::size_t srcLeft = inLen;
  while (srcLeft > 0) {
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out->append(buf.data(), buf.size() - dstLeft);
    if (r != std::size_t(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno == EILSEQ && replaceUnmappable && srcLeft >= 2) {
      // UTF-16LE input: a valid unit the code page lacks. Skip it (and its
      // low surrogate when it starts a pair).
      const unsigned unit = static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8);
      std::size_t skip = 2;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (srcLeft < 4) return false;
        const unsigned low = static_cast<unsigned char>(src[2]) | (static_cast<unsigned char>(src[3]) << 8);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        skip = 4;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return false;  // a lone low surrogate is malformed, not unmappable
      }
      out->push_back('?');
      src += skip;
      srcLeft -= skip;
      // Resets the descriptor's shift state before iconv resumes after the skipped unit.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    // Any other failure, such as input ending inside a character or EILSEQ without replacement,
    // ends the call with false.
    return false;
  }
  return true;
}

bool Utf8ToUtf16(std::string_view utf8, std::string* utf16le) {
  IconvHandle cd("UTF-16LE", "UTF-8");
  return cd.Ok() && Run(cd.Get(), utf8.data(), utf8.size(), utf16le, false);
}

bool Utf16ToCp1251(const char* utf16le, std::size_t bytes, std::string* out) {
  IconvHandle cd("CP1251", "UTF-16LE");
  return cd.Ok() && Run(cd.Get(), utf16le, bytes, out, true);
}

}  // namespace

std::unique_ptr<WCHAR[]> ConvertUtf8ToWide(const char* utf8) {
  std::string utf16;
  if (!utf8 || !Utf8ToUtf16(utf8, &utf16)) {
    std::fputs("Failed to convert to unicode\n", stdout);
    return nullptr;
  }
  const std::size_t units = utf16.size() / 2;
  // The trailing () zero-fills the array, so the last unit is already the terminator.
  std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[units + 1]());
  if (!wide) {
    std::fputs("Failed to allocate unicode string\n", stdout);
    return nullptr;
  }
  for (std::size_t i = 0; i < units; ++i) {
    // Rebuilds each unit low byte first: bytes 7A 00 give 0x007A.
    wide[i] = WCHAR(static_cast<unsigned char>(utf16[i * 2]) | (static_cast<unsigned char>(utf16[i * 2 + 1]) << 8));
  }
  return wide;
}

std::unique_ptr<char[]> ConvertWideToCp1251(const WCHAR* wide) {
  if (!wide) {
    std::fputs("Failed to convert from unicode\n", stdout);
    return nullptr;
  }
  const std::size_t units = WideLength(wide);
  std::string bytes(units * 2, '\0');
  for (std::size_t i = 0; i < units; ++i) {
    // Split little-endian to match the UTF-16LE descriptor: unit 0x0416 becomes bytes 16 04.
    bytes[i * 2] = char(wide[i] & 0xFF);
    bytes[i * 2 + 1] = char(wide[i] >> 8);
  }
  std::string out;
  if (!Utf16ToCp1251(bytes.data(), bytes.size(), &out)) {
    std::fputs("Failed to convert from unicode\n", stdout);
    return nullptr;
  }
  std::unique_ptr<char[]> text(new (std::nothrow) char[out.size() + 1]);
  if (!text) {
    std::fputs("Failed to allocate cp1251 string\n", stdout);
    return nullptr;
  }
  std::memcpy(text.get(), out.data(), out.size());
  text[out.size()] = '\0';
  return text;
}

bool Utf8ToCp1251(std::string_view utf8, std::string* out) {
  std::string utf16;
  if (!Utf8ToUtf16(utf8, &utf16)) return false;
  return Utf16ToCp1251(utf16.data(), utf16.size(), out);
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  IconvHandle cd("UTF-8", "CP1251");
  std::string out;
  if (!cd.Ok() || !Run(cd.Get(), cp1251.data(), cp1251.size(), &out, false)) {
    // 0x98 is the one byte without a character; keep what converted.
    std::string safe;
    // Run clears out before converting, so the retry's output replaces whatever the failed pass
    // produced; if the retry also fails, an empty string comes back.
    for (char c : cp1251) safe.push_back(static_cast<unsigned char>(c) == 0x98 ? '?' : c);
    if (!cd.Ok() || !Run(cd.Get(), safe.data(), safe.size(), &out, false)) return std::string();
  }
  return out;
}
