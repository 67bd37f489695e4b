/*
 * PsdBytes appends big-endian integers, raw text, zero runs and padded Pascal strings to one byte
 * vector; each call returns the builder, so calls chain. PsdTempFile writes such bytes to a new
 * file created with mkstemp and deletes that file when the object is destroyed.
 */
#pragma once
// Test helpers: big-endian byte building and temporary files. Only the
// tests include this header.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

struct PsdBytes {
  std::vector<uint8_t> data;
  PsdBytes& u8(unsigned v) { data.push_back(static_cast<uint8_t>(v)); return *this; }
  // The high byte goes first and u8 keeps only the low eight bits, so u16(0x1234) appends 0x12,
  // 0x34; u32 does the same with two halves.
  PsdBytes& u16(unsigned v) { u8(v >> 8); return u8(v); }
  PsdBytes& u32(uint32_t v) { u16(v >> 16); return u16(v & 0xFFFF); }
  PsdBytes& str(const char* s) { while (*s) u8(static_cast<uint8_t>(*s++)); return *this; }
  PsdBytes& zeros(size_t n) { data.insert(data.end(), n, 0); return *this; }
  PsdBytes& bytes(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); return *this; }
  // Writes the length byte and the text, then zero bytes until the length byte plus text is a
  // multiple of align: "Arial" with align 4 gives 1 + 5 = 6, so two zeros; align 1 never pads.
  PsdBytes& pascal(const char* s, int align) {
    size_t n = std::string(s).size();
    u8(static_cast<unsigned>(n)).str(s);
    while ((n + 1) % align) { u8(0); ++n; }
    return *this;
  }
  size_t size() const { return data.size(); }
};

// A file in the temporary folder, removed when the object goes.
class PsdTempFile {
 public:
  explicit PsdTempFile(const std::vector<uint8_t>& bytes) {
    const char* dir = getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty; mkstemp replaces the six X's.
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/psdtestXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd >= 0) {
      size_t done = 0;
      while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        // A failed or zero-length write ends the loop; the file keeps whatever was written.
        if (w <= 0) break;
        done += static_cast<size_t>(w);
      }
      close(fd);
      // path_ is set only when mkstemp succeeded; otherwise path() gives an empty string and the
      // destructor unlinks nothing.
      path_ = name.data();
    }
  }
  ~PsdTempFile() { if (!path_.empty()) unlink(path_.c_str()); }
  PsdTempFile(const PsdTempFile&) = delete;
  PsdTempFile& operator=(const PsdTempFile&) = delete;
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};
