/*
 * Checks the settings-file helpers against files in a temporary directory. Empty or missing values
 * must leave preset defaults alone. Numbers must be written and read back in the same text form
 * whatever the numeric locale. Over-long strings come back cut, and deleting with a null key
 * removes one section while the others stay.
 */
#include "framework/VlxSettingsFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

TEST(VlxSettingsFile, EmptyOrMissingValuesLeaveDefaults) {
  TempDir dir;
  const std::string path = dir.File("Orvalen.ini");
  const char* file = path.c_str();
  // Width is empty and Name has no digits. Neg has a leading space and trailing letters, and Rate
  // sits in a second section for the mixed-case lookup below.
  TempDir::Write(path, "[Window]\nWidth=\nName=abc\nNeg= -12x\n[Net]\nRate=0.25\n");

  int i = 1024;
  float f = 7.0f;
  double d = 9.0;
  char text[VLX_INI_VALUE_SIZE] = "preset";
  EXPECT_EQ(IniReadInt(file, "Window", "Width", &i), 0);  // empty counts as missing
  EXPECT_EQ(i, 1024);
  EXPECT_EQ(IniReadInt(file, "Window", "Missing", &i), 0);
  // A file that does not exist counts as every key missing.
  EXPECT_EQ(IniReadInt(dir.File("none.ini").c_str(), "Window", "Width", &i), 0);
  EXPECT_EQ(i, 1024);
  EXPECT_EQ(IniReadFloat(file, "Window", "Width", &f), 0);
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(IniReadDouble(file, "Nope", "Rate", &d), 0);
  EXPECT_EQ(d, 9.0);
  EXPECT_EQ(IniReadString(file, "Window", "Width", text), 0);
  EXPECT_STREQ(text, "");  // the string reader empties its output

  // Name=abc is not empty, so the read succeeds and strtol's 0 replaces the preset.
  EXPECT_EQ(IniReadInt(file, "Window", "Name", &i), 1);  // no digits: 0
  EXPECT_EQ(i, 0);
  // strtol skips the leading space and stops at 'x', giving -12.
  EXPECT_EQ(IniReadInt(file, "Window", "Neg", &i), 1);
  EXPECT_EQ(i, -12);
  // Section and key match regardless of case: NET and rate find [Net] Rate.
  EXPECT_EQ(IniReadDouble(file, "NET", "rate", &d), 1);
  EXPECT_EQ(d, 0.25);
  EXPECT_EQ(IniReadString(file, "Window", "Name", text), 1);
  EXPECT_STREQ(text, "abc");
}

TEST(VlxSettingsFile, NumbersRoundTripInAnyLocale) {
  TempDir dir;
  const std::string path = dir.File("Orvalen.ini");
  const char* file = path.c_str();
  // A locale with a decimal comma must not change the file format.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Written while a decimal-comma locale may be active; the file check below still expects points.
  ASSERT_EQ(IniWriteFloat(file, "Parameters", "Pitch", 0.1f), 1);
  ASSERT_EQ(IniWriteDouble(file, "Parameters", "Dpi", -2.5), 1);
  ASSERT_EQ(IniWriteInt(file, "Parameters", "Count", -7), 1);
  float f = 0;
  double d = 0;
  int i = 0;
  EXPECT_EQ(IniReadFloat(file, "Parameters", "Pitch", &f), 1);
  EXPECT_EQ(IniReadDouble(file, "Parameters", "Dpi", &d), 1);
  EXPECT_EQ(IniReadInt(file, "Parameters", "Count", &i), 1);
  // setlocale gave null when the locale was unavailable, and only a successful switch is reset, to
  // "C".
  if (old) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(TempDir::Read(path), "[Parameters]\nPitch=0.100000\nDpi=-2.500000\nCount=-7\n");
  EXPECT_FLOAT_EQ(f, 0.1f);
  EXPECT_EQ(d, -2.5);
  EXPECT_EQ(i, -7);

  // All 300 bytes are written; the 260-byte read buffer returns the first 259 of them plus the
  // terminator.
  std::string longText(300, 'q');
  ASSERT_EQ(IniWriteString(file, "Setup", "TempDirectory", longText.c_str()), 1);
  char text[VLX_INI_VALUE_SIZE];
  EXPECT_EQ(IniReadString(file, "Setup", "TempDirectory", text), 1);
  EXPECT_EQ(std::strlen(text), 259u);

  EXPECT_EQ(IniDeleteKey(file, "Parameters", "Count"), 1);
  i = 5;
  EXPECT_EQ(IniReadInt(file, "Parameters", "Count", &i), 0);
  EXPECT_EQ(i, 5);
}

TEST(VlxSettingsFile, DeletingWithoutAKeyRemovesTheWholeSectionOnly) {
  TempDir dir;
  const std::string path = dir.File("Orvalen.ini");
  const char* file = path.c_str();
  ASSERT_EQ(IniWriteInt(file, "Printer", "Copies", 2), 1);
  ASSERT_EQ(IniWriteString(file, "Printer", "Default", "PDF"), 1);
  ASSERT_EQ(IniWriteInt(file, "Window", "Width", 800), 1);
  // A null key drops the whole Printer section, so both its keys read as missing, while Window
  // keeps Width=800.
  EXPECT_EQ(IniDeleteKey(file, "Printer", nullptr), 1);
  int i = -1;
  char text[VLX_INI_VALUE_SIZE];
  EXPECT_EQ(IniReadInt(file, "Printer", "Copies", &i), 0);
  EXPECT_EQ(IniReadString(file, "Printer", "Default", text), 0);
  EXPECT_EQ(IniReadInt(file, "Window", "Width", &i), 1);
  EXPECT_EQ(i, 800);
}
