/*
 * Checks the lens list against files written and read through the settings-file reader. Loading
 * stops at the first missing section and fills in defaults, and every save is read back key by
 * key. A save into a missing folder fails, Find takes the first exact name, and the pitch
 * correction is traced both for real geometry and for inputs that must leave the pitch
 * uncorrected.
 */
#include "model/LensesDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "framework/VlxSettingsFile.h"
#include "platform/win32/ResultCodes.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a lens from texts copied into its 512-byte fields. The value-initialised element leaves
// Height empty and everything else zero, and the defaults make a lens without exact data for a 30
// cm view distance.
LensesDatabase::DatabaseElement Lens(const char* name, const char* pitch, int exact = 0, const char* size = "",
                                     const char* angle = "", const char* distance = "30") {
  LensesDatabase::DatabaseElement e{};
  std::strcpy(e.Name, name);
  std::strcpy(e.PitchSize, pitch);
  e.ExactData = exact;
  std::strcpy(e.Size, size);
  std::strcpy(e.Angle, angle);
  std::strcpy(e.ViewDistance, distance);
  return e;
}

// Reads one key from the file itself, not through LensesDatabase, so each check sees what Save
// left on disk; a key that is absent comes back as an empty string.
std::string Read(const std::string& file, const char* section, const char* key) {
  char value[VLX_INI_VALUE_SIZE];
  IniReadString(file.c_str(), section, key, value);
  return value;
}

}  // namespace

// Lense2 is missing, so the list ends after Lense1 and the valid Lense3 is never read. Wide 60
// lacks ViewDistance and Exact 75 lacks Angle, which shows which key gets a default and which
// stays empty.
TEST(LensesDatabase, LoadStopsAtTheFirstGapAndFillsDefaults) {
  TempDir dir;
  const std::string file = dir.File("LensesBase.ini");
  TempDir::Write(file,
                 "[Lense0]\nName=Wide 60\nPitchSize=60\nAngle=40\nSize=62\nHeight=1\n"
                 "[Lense1]\nName=Exact 75\nPitchSize=75\nViewDistance=100\nExactData=1\nSize=76\nHeight=0.6\n"
                 "[Lense3]\nName=Hidden\nPitchSize=40\n");
  LensesDatabase db(file.c_str());
  EXPECT_EQ(db.Load(), 0);
  ASSERT_EQ(db.GetCount(), 2u);
  const auto& wide = db.GetElement(0);
  EXPECT_STREQ(wide.Name, "Wide 60");
  EXPECT_STREQ(wide.ViewDistance, "30");  // missing: the default
  EXPECT_STREQ(wide.Angle, "40");
  EXPECT_EQ(wide.ExactData, 0);
  EXPECT_STREQ(wide.Size, "");  // not read without exact data
  EXPECT_STREQ(wide.Height, "");
  const auto& exact = db.GetElement(1);
  EXPECT_STREQ(exact.ViewDistance, "100");
  EXPECT_STREQ(exact.Angle, "");  // missing: stays empty
  EXPECT_EQ(exact.ExactData, 1);
  EXPECT_STREQ(exact.Size, "76");
  EXPECT_STREQ(exact.Height, "0.6");

  // A file that does not exist is no error: Load still returns 0 and the list stays empty.
  LensesDatabase none(dir.File("missing.ini").c_str());
  EXPECT_EQ(none.Load(), 0);
  EXPECT_EQ(none.GetCount(), 0u);
}

TEST(LensesDatabase, EveryChangeIsSavedAndReadBack) {
  TempDir dir;
  const std::string file = dir.File("LensesBase.ini");
  LensesDatabase db(file.c_str());
  db.Add(Lens("A", "60"));
  db.Add(Lens("B", "75", 1, "76", "30", "100"));
  db.Add(Lens("C", "40"));
  ASSERT_EQ(db.Save(), S_OK);
  EXPECT_EQ(Read(file, "Lense1", "ExactData"), "1");
  EXPECT_EQ(Read(file, "Lense2", "Name"), "C");

  // Change: lens B loses its exact data, whose keys go with it.
  db.GetElement(1).ExactData = 0;
  // GetElement returns a reference, so these edits change the stored lens itself and the next Save
  // writes them.
  std::strcpy(db.GetElement(1).PitchSize, "74.5");
  ASSERT_EQ(db.Save(), S_OK);
  EXPECT_EQ(Read(file, "Lense1", "PitchSize"), "74.5");
  EXPECT_EQ(Read(file, "Lense1", "ExactData"), "");
  EXPECT_EQ(Read(file, "Lense1", "Size"), "");

  // Removing the first moves the others up and deletes the last section.
  db.Remove(&db.GetElement(0));
  ASSERT_EQ(db.Save(), S_OK);
  EXPECT_EQ(Read(file, "Lense0", "Name"), "B");
  EXPECT_EQ(Read(file, "Lense1", "Name"), "C");
  EXPECT_EQ(TempDir::Read(file).find("[Lense2]"), std::string::npos);

  // Removing the last, then an address that is no lens.
  db.Remove(&db.GetElement(1));
  // Equal in content to the remaining lens but at another address: Remove matches by address and
  // must leave the list as it is.
  LensesDatabase::DatabaseElement stranger = Lens("B", "75");
  db.Remove(&stranger);
  ASSERT_EQ(db.Save(), S_OK);
  LensesDatabase loaded(file.c_str());
  loaded.Load();
  ASSERT_EQ(loaded.GetCount(), 1u);
  EXPECT_STREQ(loaded.GetElement(0).Name, "B");
  EXPECT_STREQ(loaded.GetElement(0).PitchSize, "74.5");
  EXPECT_EQ(TempDir::Read(file).find("[Lense1]"), std::string::npos);
}

TEST(LensesDatabase, SaveReportsAFileThatCannotBeWritten) {
  TempDir dir;
  // The subfolder is never created, so writing the settings file fails and Save must report
  // E_FAIL.
  const std::string file = dir.File("no-such-folder/LensesBase.ini");
  LensesDatabase db(file.c_str());
  db.Add(Lens("A", "60"));
  EXPECT_EQ(db.Save(), E_FAIL);
}

TEST(LensesDatabase, FindTakesTheFirstOfEqualNames) {
  LensesDatabase db("/nonexistent/LensesBase.ini");
  db.Add(Lens("Twin", "60"));
  db.Add(Lens("Twin", "75"));
  ASSERT_NE(db.Find("Twin"), nullptr);
  EXPECT_STREQ(db.Find("Twin")->PitchSize, "60");
  EXPECT_EQ(db.Find("twin"), nullptr);  // names match exactly
}

TEST(LensSizeForViewDistance, CorrectsThroughTheFocalLength) {
  const double pi = 3.14159265358979323846;
  // The focal length the correction works with: one lens width in mm (25.4 / 62 for Size 62) over
  // twice the tangent of half the 40 degree angle. The expected values use 1000 for the lens's own
  // 100 cm and 2000 or 500 for the other distances; at 100 cm the factor is 1, so the pitch stays
  // 60.
  const double focal = (25.4 / 62) / (2 * std::tan(20 * pi / 180));
  const auto lens = Lens("Exact", "60", 1, "62", "40", "100");
  struct {
    float distance;
    double expected;
  } cases[] = {
      {100, 60},
      {200, 60 * (focal + 1000) * 2000 / (1000 * (2000 + focal))},
      {50, 60 * (focal + 1000) * 500 / (1000 * (500 + focal))},
  };
  for (auto& c : cases) EXPECT_NEAR(LenseSizeForViewDistance(lens, c.distance), c.expected, 1e-4) << c.distance;
  // Without exact data the pitch is the pitch.
  EXPECT_DOUBLE_EQ(LenseSizeForViewDistance(Lens("Plain", "75.5", 0, "62", "40", "100"), 200), 75.5);
}

// Each case spoils one input of the correction. A pitch that is text parses to 0, which comes back
// as it is. An angle of 200 makes half the angle 100 degrees, whose tangent is negative, so the
// focal length would be negative and the pitch stays 60.
TEST(LensSizeForViewDistance, NumbersWithoutGeometryGiveTheUncorrectedPitch) {
  struct {
    const char* what;
    LensesDatabase::DatabaseElement lens;
    float distance;
    double expected;
  } cases[] = {
      {"angle 0", Lens("x", "60", 1, "62", "0", "100"), 200, 60},
      {"angle text", Lens("x", "60", 1, "62", "wide", "100"), 200, 60},
      {"size 0", Lens("x", "60", 1, "0", "40", "100"), 200, 60},
      {"own distance 0", Lens("x", "60", 1, "62", "40", "0"), 200, 60},
      {"distance 0", Lens("x", "60", 1, "62", "40", "100"), 0, 60},
      {"negative distance", Lens("x", "60", 1, "62", "40", "100"), -5, 60},
      {"pitch text", Lens("x", "many", 1, "62", "40", "100"), 200, 0},
      {"angle past 180", Lens("x", "60", 1, "62", "200", "100"), 200, 60},
  };
  for (auto& c : cases) {
    double got = LenseSizeForViewDistance(c.lens, c.distance);
    // Besides the value, no case may give an infinity or NaN, as a division by a zero distance or
    // focal length would.
    EXPECT_TRUE(std::isfinite(got)) << c.what;
    EXPECT_DOUBLE_EQ(got, c.expected) << c.what;
  }
}
