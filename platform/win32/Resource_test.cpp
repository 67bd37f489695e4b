/*
 * Tests FindResourceFile against a temporary folder of sample files: matching by number and by
 * case-insensitive name, filtering by extension, name order among several matches, and the names
 * that must find nothing. Also checks the default folder and two system settings.
 */
#include "platform/win32/Resource.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/win32/SystemParameters.h"
#include "tests/support/TempDir.h"

namespace {

class ResourceTest : public ::testing::Test {
 protected:
  // The folder override is set for each test and cleared in TearDown, so later tests search the
  // default folder again.
  void SetUp() override {
    for (const char* f : {"114.cur", "2001.png", "2001.png.bak", "SKIN.png", "12.txt", "12.bmp", "7"})
      std::ofstream(dir.File(f)) << "x";
    SetResourceFolder(dir.Path().c_str());
  }
  void TearDown() override { SetResourceFolder(nullptr); }
  TempDir dir;
};

TEST_F(ResourceTest, FindsFilesByNumberOrName) {
  struct Case {
    const char* name;
    const char* extension;
    const char* want;  // file name, or "" for none
  };
  const Case cases[] = {
      {MAKEINTRESOURCE(114), ".cur", "114.cur"},
      {MAKEINTRESOURCE(114), ".CUR", "114.cur"},
      {MAKEINTRESOURCE(114), nullptr, "114.cur"},
      {MAKEINTRESOURCE(114), ".png", ""},
      {MAKEINTRESOURCE(2001), nullptr, "2001.png"},  // not the backup beside it
      {MAKEINTRESOURCE(12), nullptr, "12.bmp"},      // first in name order
      {MAKEINTRESOURCE(12), ".txt", "12.txt"},
      {MAKEINTRESOURCE(7), nullptr, ""},             // a file without extension is no resource
      {MAKEINTRESOURCE(11), nullptr, ""},
      {MAKEINTRESOURCE(0), nullptr, ""},
      {"skin", ".png", "SKIN.png"},                  // names match without regard to case
      {"SKIN", nullptr, "SKIN.png"},
      {"SKI", nullptr, ""},
      {"", nullptr, ""},
      {"../SKIN", nullptr, ""},
  };
  for (const Case& c : cases) {
    // Numbered cases are labelled by their number, since their pointer is not a string.
    SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<std::uintptr_t>(c.name)) : c.name);
    const std::string found = FindResourceFile(nullptr, c.name, c.extension);
    EXPECT_EQ(found, *c.want ? dir.File(c.want) : std::string());
  }
}

TEST_F(ResourceTest, DefaultFolderIsBesideTheProgram) {
  SetResourceFolder(nullptr);
  // The test program has no Resources folder beside it.
  EXPECT_EQ(FindResourceFile(nullptr, MAKEINTRESOURCE(114), ".cur"), "");
}

TEST(SystemParametersTest, WheelLinesAndCaretBlink) {
  UINT lines = 0;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  // Three lines per wheel notch is the value expected back.
  EXPECT_EQ(lines, 3u);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &lines, 0));
  EXPECT_GT(GetCaretBlinkTime(), 0u);
}

}  // namespace
