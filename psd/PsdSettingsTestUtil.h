#pragma once
// Test helpers for the layer-setting readers: descriptor byte building and a
// document whose stream stands at one block (of a fixture file or of bytes
// built in the test). Only the tests include this header.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "psd/PsdDocument.h"
#include "psd/PsdLayerInfoDispatch.h"
#include "psd/PsdStream.h"
#include "psd/PsdTestFile.h"

// Descriptor elements on top of PsdBytes.
struct PsdDesc : PsdBytes {
  // The byte builders again, answering PsdDesc so that calls chain.
  PsdDesc& u8(unsigned v) { PsdBytes::u8(v); return *this; }
  PsdDesc& u16(unsigned v) { PsdBytes::u16(v); return *this; }
  PsdDesc& u32(uint32_t v) { PsdBytes::u32(v); return *this; }
  PsdDesc& str(const char* s) { PsdBytes::str(s); return *this; }
  PsdDesc& zeros(size_t n) { PsdBytes::zeros(n); return *this; }
  PsdDesc& key(const char* k) {
    size_t n = strlen(k);
    if (n == 4) u32(0).str(k);
    else u32(uint32_t(n)).str(k);
    return *this;
  }
  PsdDesc& ustr(const char* s) {
    u32(uint32_t(strlen(s)));
    while (*s) u16(uint8_t(*s++));
    return *this;
  }
  PsdDesc& dbl(double v) {
    uint64_t bits;
    memcpy(&bits, &v, 8);
    u32(uint32_t(bits >> 32));
    return u32(uint32_t(bits));
  }
  // Class name (empty), class id and item count.
  PsdDesc& head(const char* classId, uint32_t count) { ustr("").key(classId); u32(count); return *this; }
  PsdDesc& item(const char* k, const char* type) { key(k); str(type); return *this; }
  PsdDesc& unitItem(const char* k, double v, const char* unit = "#Prc") {
    item(k, "UntF").str(unit);
    return dbl(v);
  }
  PsdDesc& boolItem(const char* k, bool v) { item(k, "bool"); u8(v ? 1 : 0); return *this; }
  PsdDesc& enumItem(const char* k, const char* typeId, const char* value) {
    item(k, "enum").key(typeId);
    return key(value);
  }
  PsdDesc& rgbItem(const char* k, double r, double g, double b) {
    item(k, "Objc").head("RGBC", 3);
    item("Rd  ", "doub").dbl(r);
    item("Grn ", "doub").dbl(g);
    return item("Bl  ", "doub").dbl(b);
  }
  PsdDesc& add(const PsdBytes& other) { bytes(other.data); return *this; }
};

// A document whose stream is positioned at the data of one block, with an
// empty layer for the block readers. Frees what the readers attached.
class PsdBlockFixture {
 public:
  // The first (or `occurrence`-th) block "8BIM" + key of a fixture file under
  // $ORVALEN_FIXTURES/psd-settings.
  PsdBlockFixture(const char* fixture, const char key[5], int occurrence = 0) {
    const char* dir = getenv("ORVALEN_FIXTURES");
    path_ = std::string(dir ? dir : "tests/fixtures") + "/psd-settings/" + fixture;
    std::ifstream in(path_, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string pattern = std::string("8BIM") + key;
    for (size_t i = 0; i + 12 <= file.size(); ++i) {
      if (memcmp(&file[i], pattern.data(), 8) != 0) continue;
      if (occurrence-- > 0) continue;
      uint32_t length = uint32_t(file[i + 8]) << 24 | uint32_t(file[i + 9]) << 16 |
                        uint32_t(file[i + 10]) << 8 | file[i + 11];
      Open(path_.c_str(), int64_t(i) + 12, (int64_t(length) + 1) & ~int64_t(1));
      return;
    }
  }
  // A file holding exactly `block`; the block is all of it.
  explicit PsdBlockFixture(const std::vector<uint8_t>& block) : temp_(new PsdTempFile(block)) {
    Open(temp_->path(), 0, int64_t(block.size()));
  }
  ~PsdBlockFixture() {
    for (int i = 0; i < layer.infoCount; ++i)
      PsdFreeLayerInfoRecord(layer.infos[i].kind, layer.infos[i].record);
    PsdStreamClose(&doc);
  }
  PsdBlockFixture(const PsdBlockFixture&) = delete;
  PsdBlockFixture& operator=(const PsdBlockFixture&) = delete;

  bool ok() const { return open_; }
  // Runs a block reader on the block.
  int Read(PsdLayerInfoReader reader) { return reader(&doc, &layer, length); }
  template <typename T>
  T* Record(int index = 0) {
    return index < layer.infoCount ? static_cast<T*>(layer.infos[index].record) : nullptr;
  }
  int64_t Consumed() const { return PsdStreamPosition(&doc) - start; }
  int64_t End() const { return start + length; }

  PsdDocument doc{};
  PsdDocumentLayer layer{};
  int64_t start = 0;
  int64_t length = 0;

 private:
  void Open(const char* path, int64_t at, int64_t blockLength) {
    if (PsdStreamOpen(&doc, path) != 0) return;
    if (PsdStreamSkipTo(&doc, at) != 0) return;
    start = at;
    length = blockLength;
    open_ = true;
  }
  std::string path_;
  std::unique_ptr<PsdTempFile> temp_;
  bool open_ = false;
};

// UTF-16 units as stored (big-endian) back to ASCII.
inline std::string PsdUnitsToAscii(const uint16_t* units, int32_t count) {
  std::string s;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(units);
  for (int32_t i = 0; units && i < count; ++i)
    if (b[2 * i + 1]) s += char(b[2 * i + 1]);
  return s;
}
