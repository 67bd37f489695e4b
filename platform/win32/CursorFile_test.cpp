/*
 * Tests ParseCursorFile and ReadResourceCursor on cursor files written by a Python fixture script,
 * and checks the handle contract of LoadCursorA. MakeCursor runs the script into a temporary
 * folder and returns the file's bytes; Bit reads one pixel from a monochrome row buffer. The tests
 * cover the four pixel kinds of a monochrome cursor, the ARGB result for 24-bit, 32-bit and 4-bit
 * palette images, the refusal of files damaged at known offsets, and the loading of resources by
 * numeric id from a resource folder.
 */
#include "platform/win32/CursorFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/Input.h"
#include "platform/win32/Resource.h"
#include "tests/support/Patched.h"
#include "tests/support/RunProgram.h"

namespace {

using win32_internal::CursorImage;
using win32_internal::ParseCursorFile;

// Cursor files written by tests/fixtures/cursors/make_cursor.py.
std::vector<BYTE> MakeCursor(const TempDir& dir, const char* kind, int w, int h, int hx, int hy) {
  const std::string out = dir.File(std::string(kind) + ".cur");
  // The fixture folder comes from ORVALEN_FIXTURES, which must be set when the tests run.
  const std::string script = std::string(std::getenv("ORVALEN_FIXTURES")) + "/cursors/make_cursor.py";
  const ProgramResult r = RunProgram({"python3", script, out, kind, std::to_string(w), std::to_string(h),
                                      std::to_string(hx), std::to_string(hy)});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string bytes = TempDir::Read(out);
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

bool Bit(const std::vector<BYTE>& rows, int w, int x, int y) {
  // Rows are w / 8 bytes with the high bit first, as in CursorImage's monochrome layout; w must be
  // a multiple of 8.
  return (rows.at(static_cast<size_t>(y * (w / 8) + x / 8)) >> (7 - x % 8)) & 1;
}

TEST(CursorFileTest, MonochromeCursorKeepsItsFourKindsOfPixel) {
  TempDir dir;
  const std::vector<BYTE> file = MakeCursor(dir, "mono", 32, 32, 7, 20);
  CursorImage c;
  ASSERT_TRUE(ParseCursorFile(file.data(), file.size(), &c));
  EXPECT_EQ(c.width, 32);
  EXPECT_EQ(c.height, 32);
  EXPECT_EQ(c.hotX, 7);
  EXPECT_EQ(c.hotY, 20);
  ASSERT_TRUE(c.monochrome);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The writer's classes: black, white, transparent, inverted.
      const int kind = (x + 2 * y) % 4;
      // data is set for black and inverted pixels, mask for black and white ones, as CursorImage
      // describes.
      const bool data = kind == 0 || kind == 3;
      const bool mask = kind == 0 || kind == 1;
      ASSERT_EQ(Bit(c.data, 32, x, y), data) << x << "," << y;
      ASSERT_EQ(Bit(c.mask, 32, x, y), mask) << x << "," << y;
    }
}

TEST(CursorFileTest, ColourCursorsBecomeArgb) {
  TempDir dir;
  struct Case {
    const char* kind;
    int w, h;
  };
  // Width 18 is not a multiple of 8, so pal4 stays in colour; it also pads each 4-bit row from 9
  // bytes to 12.
  for (const Case& k : {Case{"rgb24", 24, 24}, Case{"argb32", 16, 16}, Case{"pal4", 18, 16}}) {
    SCOPED_TRACE(k.kind);
    const std::vector<BYTE> file = MakeCursor(dir, k.kind, k.w, k.h, 3, 5);
    CursorImage c;
    ASSERT_TRUE(ParseCursorFile(file.data(), file.size(), &c));
    ASSERT_FALSE(c.monochrome);
    EXPECT_EQ(c.width, k.w);
    EXPECT_EQ(c.height, k.h);
    EXPECT_EQ(c.hotX, 3);
    EXPECT_EQ(c.hotY, 5);
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x) {
        DWORD want;
        const DWORD rgb = (DWORD(x * 8 % 256) << 16) | (DWORD(y * 8 % 256) << 8) | 128;
        if (std::strcmp(k.kind, "rgb24") == 0) {
          // Pixels where (x + y) % 5 == 0 are expected as 0, which the parser gives only to masked
          // black pixels.
          want = (x + y) % 5 == 0 ? 0 : 0xFF000000u | rgb;
        } else if (std::strcmp(k.kind, "argb32") == 0) {
          // With alpha present the mask is ignored, so the file's alpha comes through unchanged: x
          // = 3 gives alpha 48.
          want = (DWORD(x * 16 % 256) << 24) | rgb;
        } else {
          const DWORD i = DWORD((x + y) % 16);
          // Column 0 is expected fully transparent. Other pixels take palette entry (x + y) % 16
          // at full alpha, e.g. x = 1, y = 2 gives index 3 and 0xFF30180C.
          want = x == 0 ? 0 : 0xFF000000u | (i * 16 << 16) | (i * 8 << 8) | (i * 4);
        }
        ASSERT_EQ(c.argb.at(static_cast<size_t>(y * k.w + x)), want) << x << "," << y;
      }
  }
}

TEST(CursorFileTest, MalformedFilesAreRefused) {
  TempDir dir;
  const std::vector<BYTE> good = MakeCursor(dir, "mono", 32, 32, 1, 1);
  auto with = [&](size_t at, std::vector<BYTE> bytes) { return Patched(good, at, bytes); };
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // Offsets follow the format: 2 is the type, 4 the count, 14 and 18 the single entry's length and
  // offset, and 22 the start of the image. Within the image, 4 is the width, 8 the height, 14 the
  // bit depth and 32 the palette count. So 0xFFFFFFC0 is a height of -64, and {0, 0, 1, 0} a width
  // of 65536.
  const Case cases[] = {
      {"empty", {}},
      {"cut in the header", std::vector<BYTE>(good.begin(), good.begin() + 4)},
      {"cut in the image", std::vector<BYTE>(good.begin(), good.end() - 200)},
      {"an icon, not a cursor", with(2, {1, 0})},
      {"no images", with(4, {0, 0})},
      {"more entries than bytes", with(4, {0xFF, 0xFF})},
      {"image offset past the end", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"image length past the end", with(14, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"compressed image (PNG)", with(22, {0x89, 'P', 'N', 'G'})},
      {"three bits a pixel", with(22 + 14, {3, 0})},
      {"zero width", with(22 + 4, {0, 0, 0, 0})},
      {"negative height", with(22 + 8, {0xC0, 0xFF, 0xFF, 0xFF})},
      {"huge width", with(22 + 4, {0, 0, 1, 0})},
      {"palette larger than the bit depth", with(22 + 32, {3, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorImage image;
    EXPECT_FALSE(ParseCursorFile(c.bytes.data(), c.bytes.size(), &image));
  }
  CursorImage image;
  EXPECT_TRUE(ParseCursorFile(good.data(), good.size(), &image));
  // Null bytes are refused whatever size is given.
  EXPECT_FALSE(ParseCursorFile(nullptr, 10, &image));
}

TEST(CursorFileTest, ResourceCursorsAreTheCursorFilesBesideTheProgram) {
  TempDir dir;
  MakeCursor(dir, "mono", 32, 32, 7, 20);
  MakeCursor(dir, "rgb24", 32, 32, 16, 16);
  // Resource cursors are found as "<id>.cur", so the fixtures are renamed to numeric ids.
  ASSERT_EQ(std::rename(dir.File("mono.cur").c_str(), dir.File("102.cur").c_str()), 0);
  ASSERT_EQ(std::rename(dir.File("rgb24.cur").c_str(), dir.File("114.cur").c_str()), 0);
  // 108 exists but is not a cursor file, and 109 does not exist; both must fail.
  std::ofstream(dir.File("108.cur")) << "not a cursor";
  SetResourceFolder(dir.Path().c_str());
  // Any non-null value will do; a null instance below finds the same folder.
  const HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
  CursorImage pan, rotate;
  ASSERT_TRUE(win32_internal::ReadResourceCursor(program, MAKEINTRESOURCE(102), &pan));
  EXPECT_TRUE(pan.monochrome);
  EXPECT_EQ(pan.hotX, 7);
  EXPECT_EQ(pan.hotY, 20);
  ASSERT_TRUE(win32_internal::ReadResourceCursor(nullptr, MAKEINTRESOURCE(114), &rotate));
  EXPECT_FALSE(rotate.monochrome);
  EXPECT_EQ(rotate.hotX, 16);
  CursorImage none;
  EXPECT_FALSE(win32_internal::ReadResourceCursor(program, MAKEINTRESOURCE(108), &none));
  EXPECT_FALSE(win32_internal::ReadResourceCursor(program, MAKEINTRESOURCE(109), &none));
  // Headless SDL has no cursors to make, so only the contract is checked
  // here: the same handle each time, null for what is not there.
  EXPECT_EQ(LoadCursorA(program, MAKEINTRESOURCE(102)), LoadCursorA(program, MAKEINTRESOURCE(102)));
  EXPECT_EQ(LoadCursorA(program, MAKEINTRESOURCE(108)), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(109)), nullptr);
  // Clears the folder so that later tests do not find these files.
  SetResourceFolder(nullptr);
}

}  // namespace
