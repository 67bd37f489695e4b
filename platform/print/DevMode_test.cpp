/*
 * Tests the settings-record helpers on a sound A4 record. IsValidDevMode must accept that record,
 * and must refuse it after any single damage, with a wrong size, or as a null block.
 * PageGeometryOf must give the expected device units in portrait and in landscape with unequal
 * resolutions. DriverVersionFor must tell makes and models apart.
 */
#include "platform/print/DevMode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// A4 portrait at 300 dpi with the test printer's margins (6.35 mm left and
// right, 12.7 mm top and bottom).
std::vector<BYTE> SoundRecord() {
  // Zero-filled, so every name ends within its field. The unset fields dmFields, dmPaperLength and
  // dmPaperWidth stay 0, which IsValidDevMode does not check.
  std::vector<BYTE> block(kDevModeBlockSize, 0);
  auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
  std::strcpy(dm->dmDeviceName, "Orvalen_PDF");
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmDriverVersion = 7;
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmDriverExtra = sizeof(DEVMODE_CUPSEXTRA);
  dm->dmOrientation = DMORIENT_PORTRAIT;
  dm->dmPaperSize = DMPAPER_A4;
  dm->dmCopies = 1;
  dm->dmPrintQuality = 300;
  dm->dmYResolution = 300;
  std::strcpy(dm->dmFormName, "A4");
  DEVMODE_CUPSEXTRA* e = DevModeExtra(dm);
  std::strcpy(e->media, "iso_a4_210x297mm");
  e->paperWidth = 21000;
  e->paperLength = 29700;
  e->marginLeft = e->marginRight = 635;
  e->marginTop = e->marginBottom = 1270;
  return block;
}

TEST(DevMode, ChecksEveryFieldOfAStoredRecord) {
  struct Case {
    const char* what;
    std::function<void(DEVMODEA*)> damage;
  };
  // Each case damages one field of a copy of the sound record, so a failure names the check that
  // let it through. For example, a marginLeft of 21000 - 635 - 999 = 19366 plus the right margin
  // of 635 makes 20001, one more than 21000 - 1000 allows.
  const Case cases[] = {
      {"other spec version", [](DEVMODEA* d) { d->dmSpecVersion = 0x0400; }},
      {"other record size", [](DEVMODEA* d) { d->dmSize = 200; }},
      {"other extra size", [](DEVMODEA* d) { d->dmDriverExtra = 0; }},
      {"device name without end", [](DEVMODEA* d) { std::memset(d->dmDeviceName, 'x', 32); }},
      {"empty device name", [](DEVMODEA* d) { d->dmDeviceName[0] = 0; }},
      {"form name without end", [](DEVMODEA* d) { std::memset(d->dmFormName, 'x', 32); }},
      {"media without end", [](DEVMODEA* d) { std::memset(DevModeExtra(d)->media, 'm', 64); }},
      {"orientation 0", [](DEVMODEA* d) { d->dmOrientation = 0; }},
      {"orientation 3", [](DEVMODEA* d) { d->dmOrientation = 3; }},
      {"no copies", [](DEVMODEA* d) { d->dmCopies = 0; }},
      {"negative copies", [](DEVMODEA* d) { d->dmCopies = -2; }},
      {"x resolution 0", [](DEVMODEA* d) { d->dmPrintQuality = 0; }},
      {"y resolution below 72", [](DEVMODEA* d) { d->dmYResolution = 71; }},
      {"paper 4 hundredths of a mm long", [](DEVMODEA* d) { DevModeExtra(d)->paperLength = 4; }},
      {"printable width under 10 mm",
       [](DEVMODEA* d) { DevModeExtra(d)->marginLeft = 21000 - 635 - 999; }},
      {"y resolution too high", [](DEVMODEA* d) { d->dmYResolution = 20000; }},
      {"paper width 0", [](DEVMODEA* d) { DevModeExtra(d)->paperWidth = 0; }},
      {"paper longer than 10 m", [](DEVMODEA* d) { DevModeExtra(d)->paperLength = 1000001; }},
      {"negative margin", [](DEVMODEA* d) { DevModeExtra(d)->marginTop = -1; }},
      {"margins cover the width", [](DEVMODEA* d) { DevModeExtra(d)->marginLeft = 20365; }},

      {"margins overflow when added",
       [](DEVMODEA* d) {
         // Each margin is a valid 32-bit value, but their sum, 4294967294, fits only in 64 bits,
         // where it exceeds 29700 - 1000.
         DevModeExtra(d)->marginTop = 0x7FFFFFFF;
         DevModeExtra(d)->marginBottom = 0x7FFFFFFF;
       }},
  };
  std::vector<BYTE> good = SoundRecord();
  EXPECT_TRUE(IsValidDevMode(good.data(), good.size()));
  // One byte short and the header alone both fail, because the size must match exactly.
  EXPECT_FALSE(IsValidDevMode(good.data(), good.size() - 1));
  EXPECT_FALSE(IsValidDevMode(good.data(), sizeof(DEVMODEA)));
  EXPECT_FALSE(IsValidDevMode(nullptr, good.size()));
  for (const Case& c : cases) {
    // A fresh copy for each case, so damages from earlier cases do not add up.
    std::vector<BYTE> bad = good;
    c.damage(reinterpret_cast<DEVMODEA*>(bad.data()));
    EXPECT_FALSE(IsValidDevMode(bad.data(), bad.size())) << c.what;
  }
}

TEST(DevMode, GeometryFollowsOrientationAndResolution) {
  std::vector<BYTE> block = SoundRecord();
  auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
  PageGeometry p = PageGeometryOf(dm);
  EXPECT_EQ(p.dpiX, 300);
  EXPECT_EQ(p.dpiY, 300);
  EXPECT_EQ(p.physicalWidth, 2480);   // 210 mm at 300 dpi
  EXPECT_EQ(p.physicalHeight, 3508);  // 297 mm
  EXPECT_EQ(p.offsetX, 75);           // 6.35 mm
  EXPECT_EQ(p.offsetY, 150);          // 12.7 mm
  // 75 dots of margin on each side.
  EXPECT_EQ(p.printableWidth, 2480 - 150);
  EXPECT_EQ(p.printableHeight, 3508 - 300);
  EXPECT_NEAR(p.widthPoints, 595.28, 0.01);
  EXPECT_NEAR(p.heightPoints, 841.89, 0.01);

  // Landscape at 600 x 300 dpi: the page's x axis runs along the paper's
  // long edge, measured at the y resolution; LOGPIXELSX/Y stay as set.
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  // Only the x resolution changes, so the two axes differ and a swapped axis would show in the
  // results.
  dm->dmPrintQuality = 600;
  PageGeometry l = PageGeometryOf(dm);
  EXPECT_EQ(l.dpiX, 600);
  EXPECT_EQ(l.dpiY, 300);
  EXPECT_EQ(l.unitsPerInchX, 300);
  EXPECT_EQ(l.unitsPerInchY, 600);
  // 297 mm measured at the y resolution of 300 dpi.
  EXPECT_EQ(l.physicalWidth, 3508);
  EXPECT_EQ(l.physicalHeight, 4961);  // 210 mm at 600 dpi
  EXPECT_EQ(l.offsetX, 150);          // the paper's bottom margin
  EXPECT_EQ(l.offsetY, 150);          // the paper's left margin, at 600 dpi
  // The landscape width in points equals the portrait height.
  EXPECT_NEAR(l.widthPoints, 841.89, 0.01);
}

TEST(DevMode, DriverVersionTellsDriversApart) {
  EXPECT_EQ(DriverVersionFor("Orvalen Test PDF Printer"), DriverVersionFor("Orvalen Test PDF Printer"));
  EXPECT_NE(DriverVersionFor("Orvalen Test PDF Printer"), DriverVersionFor("Generic PDF Printer"));
  // Null hashes the same as the empty string.
  EXPECT_EQ(DriverVersionFor(nullptr), DriverVersionFor(""));
}

}  // namespace
