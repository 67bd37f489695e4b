/*
 * Tests the buffered stream against temporary files: opening and length measurement, reads that
 * cross the buffer and direct paths, clamped skips, big-endian typed reads, blend keys, colour
 * records and the byte-order flags. Each test builds its own StreamFixture, which opens the stream
 * on the given bytes and closes it when the fixture goes out of scope.
 */
#include "psd/PsdStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "psd/PsdTestFile.h"

namespace {

// A document with only its stream opened on the given bytes.
struct StreamFixture {
  // The stream is closed in the destructor body, before the members, this file included, are
  // destroyed.
  PsdTempFile file;
  PsdDocument doc{};
  explicit StreamFixture(const std::vector<uint8_t>& bytes) : file(bytes) {
    EXPECT_EQ(PsdStreamOpen(&doc, file.path()), 0);
  }
  ~StreamFixture() { PsdStreamClose(&doc); }
};

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  // Adding i / 256 shifts each 256-byte run, so bytes a multiple of 256 apart differ: byte 0 is 0,
  // and byte 256 is (1792 + 1) mod 256 = 1.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return v;
}

TEST(PsdStream, OpenMeasuresLengthAndMissingFileFails) {
  StreamFixture f(Counting(1234));
  EXPECT_EQ(f.doc.stream.length, 1234);
  EXPECT_EQ(PsdStreamPosition(&f.doc), 0);
  PsdDocument doc{};
  // -2 is PsdStatus::OpenFailed, answered for a missing file and for a null path alike.
  EXPECT_EQ(PsdStreamOpen(&doc, "/nonexistent/psd/file.psd"), -2);
  EXPECT_EQ(PsdStreamOpen(&doc, nullptr), -2);
}

TEST(PsdStream, ReadsAcrossBufferAndDirectPaths) {
  std::vector<uint8_t> bytes = Counting(20000);
  StreamFixture f(bytes);
  std::vector<uint8_t> out(20000);
  // 100 bytes, then a read larger than what is buffered but within one
  // refill, then one that bypasses the buffer.
  ASSERT_EQ(PsdStreamRead(&f.doc, out.data(), 100), 100);
  // The first read filled the whole buffer, leaving 3996 bytes buffered.
  EXPECT_EQ(f.doc.stream.fill - f.doc.stream.position, 4096 - 100);
  long fileBefore = ftell(f.doc.stream.file);
  ASSERT_EQ(PsdStreamRead(&f.doc, out.data() + 100, 50), 50);
  EXPECT_EQ(ftell(f.doc.stream.file), fileBefore) << "small read must come from the buffer";
  // 3946 bytes come from the buffer and the remaining 2054 from one refill.
  ASSERT_EQ(PsdStreamRead(&f.doc, out.data() + 150, 6000), 6000);
  // 2042 buffered bytes, then 958 from another refill.
  ASSERT_EQ(PsdStreamRead(&f.doc, out.data() + 6150, 3000), 3000);
  // 3138 buffered bytes, then a direct read for the rest, which the end of the file cuts to 7712,
  // for 10850 in all.
  ASSERT_EQ(PsdStreamRead(&f.doc, out.data() + 9150, 20000), 20000 - 9150);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(PsdStreamPosition(&f.doc), 20000);
  EXPECT_EQ(PsdStreamRemaining(&f.doc), 0);
  EXPECT_EQ(PsdStreamRead(&f.doc, out.data(), 10), 0);
}

TEST(PsdStream, RejectsNegativeAndNullReads) {
  StreamFixture f(Counting(64));
  uint8_t b[8];
  EXPECT_EQ(PsdStreamRead(&f.doc, b, -5), 0);
  EXPECT_EQ(PsdStreamRead(&f.doc, nullptr, 5), 0);
  // -5 is UnexpectedEnd; the position check shows that none of these calls moved the stream.
  EXPECT_EQ(PsdStreamReadExact(&f.doc, b, -1), -5);
  EXPECT_EQ(PsdStreamPosition(&f.doc), 0);
}

TEST(PsdStream, SkipStopsAtEndOfFile) {
  std::vector<uint8_t> bytes = Counting(9000);
  StreamFixture f(bytes);
  EXPECT_EQ(PsdStreamSkip(&f.doc, 0), 0);
  EXPECT_EQ(PsdStreamSkip(&f.doc, -3), 0);
  EXPECT_EQ(PsdStreamReadU8(&f.doc), bytes[0]);
  EXPECT_EQ(PsdStreamSkip(&f.doc, 10), 10);  // inside the buffer
  EXPECT_EQ(PsdStreamReadU8(&f.doc), bytes[11]);
  // After reading byte 11 the buffer still holds 4084 bytes. Those are drained and the other 916
  // are seeked past, landing at 5012.
  EXPECT_EQ(PsdStreamSkip(&f.doc, 5000), 5000);  // past the buffer
  EXPECT_EQ(PsdStreamReadU8(&f.doc), bytes[5012]);
  // Clamped to the 3987 bytes left after position 5013.
  EXPECT_EQ(PsdStreamSkip(&f.doc, 10000), 9000 - 5013);
  EXPECT_EQ(PsdStreamPosition(&f.doc), 9000);
  EXPECT_EQ(PsdStreamSkip(&f.doc, 1), 0);
  // -5 because the file ends before 9001.
  EXPECT_EQ(PsdStreamSkipTo(&f.doc, 9001), -5);
  EXPECT_EQ(PsdStreamSkipTo(&f.doc, 10), 0) << "never moves back";
  EXPECT_EQ(PsdStreamPosition(&f.doc), 9000);
}

TEST(PsdStream, TypedReadsAreBigEndianAndZeroAtEnd) {
  PsdBytes b;
  b.u8(0xAB).u16(0x1234).u32(0xDEADBEEF);
  b.u32(0x3FC00000);                      // 1.5f
  b.u32(0x40090000).u32(0);               // 3.125
  b.u8(2).u8(0);                          // bools
  b.u8(0x77);                             // one byte left for a u16
  StreamFixture f(b.data);
  EXPECT_EQ(PsdStreamReadU8(&f.doc), 0xAB);
  EXPECT_EQ(PsdStreamReadU16(&f.doc), 0x1234);
  EXPECT_EQ(PsdStreamReadU32(&f.doc), 0xDEADBEEFu);
  EXPECT_EQ(PsdStreamReadFloat(&f.doc), 1.5f);
  EXPECT_EQ(PsdStreamReadDouble(&f.doc), 3.125);
  EXPECT_TRUE(PsdStreamReadBool(&f.doc));
  EXPECT_FALSE(PsdStreamReadBool(&f.doc));
  // Only one byte is left, so the u16 answers 0, yet that byte is consumed.
  EXPECT_EQ(PsdStreamReadU16(&f.doc), 0);
  EXPECT_EQ(PsdStreamPosition(&f.doc), static_cast<int64_t>(b.size())) << "the lone byte is consumed";
  EXPECT_EQ(PsdStreamReadU32(&f.doc), 0u);
  EXPECT_EQ(PsdStreamReadDouble(&f.doc), 0.0);
  EXPECT_FALSE(PsdStreamReadBool(&f.doc));
  // At the end, the blend key answers Normal, 0.
  EXPECT_EQ(PsdStreamReadBlendKey(&f.doc), 0);
}

TEST(PsdStream, BlendKeys) {
  // The unknown "zzzz" and the upper-case "PASS" both map to 0, Normal.
  struct Case { const char* key; int32_t mode; } cases[] = {
      {"norm", 0}, {"zzzz", 0}, {"diss", 1}, {"mul ", 3}, {"div ", 8}, {"sLit", 11},
      {"hMix", 16}, {"smud", 18}, {"lum ", 22}, {"pass", 23}, {"PASS", 0},
  };
  PsdBytes b;
  for (const Case& c : cases) b.str(c.key);
  StreamFixture f(b.data);
  for (const Case& c : cases) EXPECT_EQ(PsdStreamReadBlendKey(&f.doc), c.mode) << c.key;
}

TEST(PsdStream, ColorRecords) {
  PsdBytes b;
  b.u16(0).u16(0xFF00).u16(0x8000).u16(0x0000).u16(0);  // RGB
  b.u16(8).u16(0).u16(0).u16(0).u16(0);                 // grey: 0 is white
  b.u16(2).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF);  // CMYK: no ink at all
  b.u16(2).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0x0000);  // full black ink
  b.u16(1).u16(0).u16(0xFFFF).u16(0xFFFF).u16(0);       // HSB pure red
  b.u16(1).u16(0x5555).u16(0xFFFF).u16(0x8000).u16(0);  // HSB hue 120, half bright
  b.u16(7).u16(10000).u16(0).u16(0).u16(0);             // Lab white
  b.u16(99).u16(1).u16(2).u16(3).u16(4);                // unknown space
  StreamFixture f(b.data);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFFFF8000u);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFFFFFFFFu);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFFFFFFFFu);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFF000000u);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFFFF0000u);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFF008000u);
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0xFFFFFFFFu);
  // The unknown space leaves the preset 0x00FFFFFF, with alpha 0.
  EXPECT_EQ(PsdStreamReadColor(&f.doc), 0x00FFFFFFu);
}

}  // namespace

namespace {

TEST(PsdStream, ChannelSkipMovesOnlyForward) {
  std::vector<uint8_t> bytes = Counting(6000);
  StreamFixture f(bytes);
  EXPECT_EQ(PsdStreamReadU8(&f.doc), bytes[0]);
  EXPECT_EQ(PsdStreamSkipChannel(&f.doc, 4500), 4500);
  EXPECT_EQ(PsdStreamReadU8(&f.doc), bytes[4501]);
  // A negative count skips nothing; the position check confirms the stream stayed at 4502.
  EXPECT_EQ(PsdStreamSkipChannel(&f.doc, -7), 0);
  EXPECT_EQ(PsdStreamPosition(&f.doc), 4502);
  // Clamped to the 1498 bytes left.
  EXPECT_EQ(PsdStreamSkipChannel(&f.doc, 2000), 6000 - 4502);
}

TEST(PsdStream, ByteOrderFlagsNameTheHost) {
  const uint32_t probe = 0x01020304;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  // On a little-endian host the lowest byte, 0x04, is stored first.
  const int little = first == 0x04 ? 1 : 0;
  EXPECT_EQ(PsdHostByteOrder(), little);
  EXPECT_EQ(PsdHostByteOrder(), little) << "settled once, answered the same";
  // The float flag is kept apart from the host flag but names the same host order.
  EXPECT_EQ(PsdFloatByteOrder(), little);
}

}  // namespace
