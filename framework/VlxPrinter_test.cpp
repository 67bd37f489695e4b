/*
 * Tests the printer list against a private CUPS test server. It covers enumeration, selection by
 * index, name or default, and the settings and names blocks each printer carries. It also covers
 * page geometry read from the printer's device context, saving and reloading settings through an
 * INI file plus a data file, the print dialog driven by a scripted zenity, and queued jobs printed
 * on a worker. The fixtures stack: VlxPrinterTest starts the server, enumerates and finds its
 * queue. The settings fixture adds a temp folder and a file manager. The dialog fixture puts a
 * fake zenity first on PATH and restores PATH in TearDown.
 */
#include "framework/VlxPrinter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "framework/VlxErrorLog.h"
#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxPrinterQueue.h"
#include "framework/VlxSettingsFile.h"
#include "platform/print/DevMode.h"
#include "platform/print/testing/CupsTestServer.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

namespace {

using orvalen_test::CupsTestServer;

// Locks the printer's settings handle and views it as a DEVMODEA. Each call is paired with Unlock
// before the device context is remade or the handle is read by other code.
DEVMODEA* ModeOf(VlxPrinter::Printer* p) { return static_cast<DEVMODEA*>(GlobalLock(p->devMode)); }
void Unlock(VlxPrinter::Printer* p) { GlobalUnlock(p->devMode); }

// A list that was never enumerated has no printers. Every selection returns 0, the current index
// stays -1 and the dialog returns 0.
TEST(VlxPrinterList, WithoutPrintersNothingIsSelectable) {
  VlxPrinter list(nullptr);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.SelectPrinter(0), 0);
  EXPECT_EQ(list.SelectPrinterByName("Orvalen_PDF"), 0);
  EXPECT_EQ(list.SelectDefaultPrinter(), 0);
  EXPECT_EQ(list.GetCurrentIndex(), -1);
  EXPECT_EQ(list.GetCurrentPrinter(), nullptr);
  EXPECT_EQ(list.ShowPrintDialog(), 0);
  EXPECT_EQ(list.FindPrinter("Orvalen_PDF"), nullptr);
}

// AbortDoc results -1 to -5 each map to their own print result. Anything else, shown here with -6,
// 0 and 1, falls back to one shared result.
TEST(VlxPrinterList, AFailedPageEndNamesWhatTheAbortReturned) {
  struct Case {
    int abort;
    std::uint32_t result;
  };
  const Case cases[] = {{-1, 0x81000007}, {-2, 0x81000008}, {-3, 0x81000009}, {-4, 0x8100000A},
                        {-5, 0x8100000B}, {-6, 0x81000005}, {0, 0x81000005},  {1, 0x81000005}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(PrintResultFromAbortDoc(c.abort)), c.result) << c.abort;
}

TEST(VlxPrinterList, ImageEncodersAreFoundByExactMimeType) {
  CLSID png{}, jpeg{}, tiff{};
  const int p = GetImageEncoderClsid(u"image/png", &png);
  const int j = GetImageEncoderClsid(u"image/jpeg", &jpeg);
  const int t = GetImageEncoderClsid(u"image/tiff", &tiff);
  ASSERT_GE(p, 0);
  ASSERT_GE(j, 0);
  ASSERT_GE(t, 0);
  EXPECT_NE(p, j);
  EXPECT_NE(j, t);
  EXPECT_FALSE(png == jpeg);
  EXPECT_FALSE(jpeg == tiff);
  // The comparison is exact: no prefixes, no other case, nothing unknown.
  CLSID untouched{0x12345678, 1, 2, {3}};
  for (const char16_t* miss : {u"image/PNG", u"image/pn", u"image/png ", u"image/gif", u""}) {
    CLSID c = untouched;
    EXPECT_EQ(GetImageEncoderClsid(miss, &c), -1);
    EXPECT_TRUE(c == untouched);
  }
  // A null MIME type and a null output pointer are both refused with -1.
  EXPECT_EQ(GetImageEncoderClsid(nullptr, &png), -1);
  EXPECT_EQ(GetImageEncoderClsid(u"image/png", nullptr), -1);
}

// The CUPS server setting is per-thread state in libcups. Doing the failing enumeration on its own
// thread keeps the dead socket away from the server that other tests use.
TEST(VlxPrinterList, AnUnreachablePrintSystemIsLoggedAndLeavesTheListEmpty) {
  HRESULT hr = S_OK;
  std::uint32_t count = 99;
  std::thread t([&] {
    std::string dead = CupsTestServer::CupsDir() + "/no-server.sock";
    cupsSetServer(dead.c_str());
    VlxPrinter list(nullptr);
    hr = list.EnumPrinters();
    count = list.GetCount();
  });
  t.join();
  EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x8100000Cu);
  EXPECT_EQ(count, 0u);
  // The log line carries the error number the failed enumeration reported.
  EXPECT_NE(VlxErrorLog::Instance()->GetMemoryText().find("EnumPrinters failed: error 1722"),
            std::string::npos);
}

class VlxPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A skip inside SetUp stops the test body. Derived fixtures check IsSkipped before doing their
    // own setup.
    if (!server_.Start(&why)) GTEST_SKIP() << why;
    ASSERT_EQ(list_.EnumPrinters(), S_OK);
    // mine_ is the queue this test server created. It is not the default printer, so tests can
    // tell it apart from the PDF printer.
    mine_ = list_.FindPrinter(server_.Queue().c_str());
    ASSERT_NE(mine_, nullptr);
  }
  void TearDown() override { server_.Stop(); }

  CupsTestServer server_;
  VlxPrinter list_{nullptr};
  VlxPrinter::Printer* mine_ = nullptr;
};

TEST_F(VlxPrinterTest, ListsPrintersWithSettingsNamesAndPage) {
  VlxPrinter::Printer* pdf = list_.FindPrinter("Orvalen_PDF");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->isDefault, 1);
  EXPECT_EQ(mine_->isDefault, 0);
  EXPECT_EQ(mine_->devModeSize, static_cast<int>(kDevModeBlockSize));
  EXPECT_TRUE(IsValidDevMode(GlobalLock(mine_->devMode), mine_->devModeSize));
  GlobalUnlock(mine_->devMode);

  // DEVNAMES starts with four WORD offsets (8 bytes), followed by the driver, device and port
  // strings, each NUL-terminated.
  const char* names = static_cast<const char*>(GlobalLock(mine_->devNames));
  const auto* dn = reinterpret_cast<const DEVNAMES*>(names);
  EXPECT_EQ(dn->wDriverOffset, 8);
  EXPECT_STREQ(names + dn->wDriverOffset, "Orvalen Test PDF Printer");
  EXPECT_EQ(names + dn->wDeviceOffset, server_.Queue());
  const std::string port = names + dn->wOutputOffset;
  // The expected size is 8 header bytes, plus the 24-character driver name, the queue name and the
  // port, plus 3 terminators. For a 10-character queue and the port "file:/dev/null" that is 8 +
  // 24 + 10 + 14 + 3 = 59.
  EXPECT_EQ(mine_->devNamesSize, static_cast<int>(8 + 24 + server_.Queue().size() + port.size() + 3));
  GlobalUnlock(mine_->devNames);

  ASSERT_NE(mine_->dc, nullptr);
  int x = -1, y = -1;
  // GetDpi takes null for either output, so each of these calls fills only one value.
  mine_->GetDpi(&x, nullptr);
  mine_->GetDpi(nullptr, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 300);
  // A4 portrait at 300 dpi: 2479 px / 300 × 254 ≈ 2099 tenths of a mm. The 75 px and 150 px
  // offsets are 0.25 and 0.5 inch, which is 63.5 and 127.0 tenths of a mm.
  EXPECT_NEAR(mine_->GetPhysicalWidth(), 2479, 1);
  EXPECT_EQ(mine_->GetPhysicalOffsetX(), 75);
  EXPECT_EQ(mine_->GetPhysicalOffsetY(), 150);
  EXPECT_NEAR(mine_->GetPhysicalWidthTenthsMm(), 2099.0f, 1.0f);
  EXPECT_NEAR(mine_->GetPhysicalHeightTenthsMm(), 2970.0f, 1.0f);
  EXPECT_NEAR(mine_->GetPhysicalOffsetXTenthsMm(), 63.5f, 0.01f);
  EXPECT_NEAR(mine_->GetPhysicalOffsetYTenthsMm(), 127.0f, 0.01f);

  // Selecting.
  EXPECT_EQ(list_.SelectDefaultPrinter(), 1);
  EXPECT_EQ(list_.GetCurrentPrinter(), pdf);
  // A failed selection by name also clears the current printer, not just the match.
  EXPECT_EQ(list_.SelectPrinterByName("ORVALEN_PDF"), 0) << "names compare with case";
  EXPECT_EQ(list_.GetCurrentPrinter(), nullptr);
  EXPECT_EQ(list_.SelectPrinterByName(server_.Queue().c_str()), 1);
  EXPECT_EQ(list_.GetCurrentPrinter(), mine_);
  // An index equal to the count is out of range. It fails and leaves no printer selected.
  EXPECT_EQ(list_.SelectPrinter(list_.GetCount()), 0);
  EXPECT_EQ(list_.GetCurrentIndex(), -1);
}

TEST_F(VlxPrinterTest, OrientationAndCopiesChangeTheSettingsAndThePage) {
  EXPECT_EQ(mine_->GetOrientation(), 0);
  EXPECT_EQ(mine_->GetNumberCopies(), 1);
  mine_->SetOrientation(1);
  EXPECT_EQ(mine_->GetOrientation(), 1);
  // Landscape swaps the sides, so the width becomes A4's 297 mm: 297 / 25.4 × 300 ≈ 3508 px. This
  // only shows because SetOrientation remakes the device context.
  EXPECT_NEAR(mine_->GetPhysicalWidth(), 3508, 1) << "device context made again";
  // Only 0 and 1 are taken; 2 leaves landscape in place.
  mine_->SetOrientation(2);
  EXPECT_EQ(mine_->GetOrientation(), 1);
  mine_->SetNumberCopies(3);
  EXPECT_EQ(mine_->GetNumberCopies(), 3);
  // None of these four counts is taken; the earlier count of 3 stays.
  for (int bad : {0, -1, 10000, 70000}) {
    mine_->SetNumberCopies(bad);
    EXPECT_EQ(mine_->GetNumberCopies(), 3) << bad;
  }

  // Landscape A4 at 600 x 300 dpi (x by y).
  ModeOf(mine_)->dmPrintQuality = 600;
  Unlock(mine_);
  // The raw change to the settings block only reaches the device context once it is remade.
  mine_->RecreateDC();
  EXPECT_EQ(mine_->GetDpiAlong(), 300);
  EXPECT_EQ(mine_->GetDpiAcross(), 600);
  const int width = mine_->GetPhysicalWidth();
  // The width in tenths of a mm divides the pixel width by the along value, 300, not by 600. For
  // example, 3508 / 300 × 254 ≈ 2970.
  EXPECT_FLOAT_EQ(mine_->GetPhysicalWidthTenthsMm(),
                  static_cast<float>(width) / 300.0f * 25.4f * 10.0f);
  EXPECT_NEAR(mine_->GetPhysicalWidthTenthsMm(), 2970.0f, 1.0f);
  EXPECT_NEAR(mine_->GetPhysicalHeightTenthsMm(), 2099.0f, 1.0f);

  // Settings the printer does not take leave no device context.
  ModeOf(mine_)->dmPrintQuality = 0;
  Unlock(mine_);
  // A quality of 0 is not accepted, so no device context is made, and every value derived from it
  // reads 0.
  mine_->RecreateDC();
  EXPECT_EQ(mine_->dc, nullptr);
  EXPECT_EQ(mine_->GetDpiAlong(), 0);
  EXPECT_EQ(mine_->GetPhysicalWidthTenthsMm(), 0.0f);
}

TEST_F(VlxPrinterTest, DuplicatesAreIndependentCopies) {
  HGLOBAL mode = nullptr, names = nullptr;
  // The duplicates are new handles sized like the originals. The caller frees both.
  ASSERT_TRUE(mine_->DuplicateHGlobals(&mode, &names));
  EXPECT_EQ(GlobalSize(mode), static_cast<SIZE_T>(mine_->devModeSize));
  EXPECT_EQ(GlobalSize(names), static_cast<SIZE_T>(mine_->devNamesSize));
  // Changing the printer after duplicating leaves the copy at its old count of 1. The copy alone
  // is enough to make a device context.
  mine_->SetNumberCopies(5);
  EXPECT_EQ(static_cast<DEVMODEA*>(GlobalLock(mode))->dmCopies, 1);
  GlobalUnlock(mode);
  HDC dc = CreatePrinterDC(mode, names);
  EXPECT_NE(dc, nullptr);
  DeleteDC(dc);
  GlobalFree(mode);
  GlobalFree(names);
}

class VlxPrinterSettingsTest : public VlxPrinterTest {
 public:  // the damage table below reaches in
  void SetUp() override {
    VlxPrinterTest::SetUp();
    // When the base setup skipped or failed, no files are prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    // SaveSettings needs a file manager; without one it returns E_FAIL, as the failed-save test
    // shows.
    list_.SetFileManager(&files_);
    ini_ = dir_.File("Orvalen.ini");
    dat_ = dir_.File("Printers.dat");
  }
  // Keys are "Printer_" + queue + suffix, for example "Printer_q7_SizeInFile" for queue q7.
  std::string KeyOf(const char* suffix) { return "Printer_" + server_.Queue() + suffix; }
  bool HasKey(const char* suffix) {
    char value[VLX_INI_VALUE_SIZE];
    // A key counts as present when IniReadString returns nonzero.
    return IniReadString(ini_.c_str(), "Printer", KeyOf(suffix).c_str(), value) != 0;
  }
  int IntKey(const char* suffix) {
    int v = -1;
    // v keeps -1 when the read does not set it, so a missing key reads as -1.
    IniReadInt(ini_.c_str(), "Printer", KeyOf(suffix).c_str(), &v);
    return v;
  }
  // A new list as the next run of the program makes it, with saved settings.
  VlxPrinter::Printer* Reload(VlxPrinter* next) {
    // This order matches the next run of the program: file manager, then enumeration, then
    // loading. Loading needs the enumerated printers to match records against.
    next->SetFileManager(&files_);
    EXPECT_EQ(next->EnumPrinters(), S_OK);
    next->LoadSettings(ini_.c_str(), "Printer", dat_.c_str());
    return next->FindPrinter(server_.Queue().c_str());
  }

  TempDir dir_;
  VlxFileManagerWINAPI files_;
  std::string ini_, dat_;
};

TEST_F(VlxPrinterSettingsTest, SavedSettingsComeBackInTheNextRun) {
  mine_->SetNumberCopies(4);
  mine_->SetOrientation(1);
  list_.SaveSettings(ini_.c_str(), "Printer", dat_.c_str());
  const std::string dat = TempDir::Read(dat_), ini = TempDir::Read(ini_);
  // The data file is one settings block per printer, back to back. Its size is the count times the
  // block size.
  EXPECT_EQ(dat.size(), list_.GetCount() * kDevModeBlockSize) << "blocks back to back, no header";
  list_.SaveSettings(ini_.c_str(), "Printer", dat_.c_str());
  EXPECT_EQ(TempDir::Read(dat_), dat) << "a second save writes the same";
  EXPECT_EQ(TempDir::Read(ini_), ini);
  EXPECT_EQ(IntKey("_dmSpecVersion"), DM_SPECVERSION);
  EXPECT_EQ(IntKey("_dmDriverVersion"), DriverVersionFor("Orvalen Test PDF Printer"));
  EXPECT_EQ(IntKey("_SizeInFile"), static_cast<int>(kDevModeBlockSize));
  const int position = IntKey("_PositionInFile");
  ASSERT_GE(position, 0);
  // The recorded position points at this printer's block, byte for byte.
  EXPECT_EQ(std::memcmp(dat.data() + position, GlobalLock(mine_->devMode), kDevModeBlockSize), 0);
  GlobalUnlock(mine_->devMode);

  VlxPrinter next(nullptr);
  VlxPrinter::Printer* again = Reload(&next);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetNumberCopies(), 4);
  EXPECT_EQ(again->GetOrientation(), 1);
  // Loading remakes the device context too, so the landscape width of about 3508 px comes back.
  EXPECT_NEAR(again->GetPhysicalWidth(), 3508, 1) << "device context follows";
  // A successful load keeps the keys.
  EXPECT_TRUE(HasKey("_SizeInFile"));
}

TEST_F(VlxPrinterSettingsTest, SettingsThatNoLongerFitAreDroppedWithTheirKeys) {
  mine_->SetNumberCopies(4);
  list_.SaveSettings(ini_.c_str(), "Printer", dat_.c_str());
  const std::string saved = TempDir::Read(dat_), savedIni = TempDir::Read(ini_);
  const int position = IntKey("_PositionInFile");
  ASSERT_GE(position, 0);

  struct Case {
    const char* what;
    bool keysGo;
    void (*damage)(VlxPrinterSettingsTest* t, std::string* dat, int position);
  };
  // Each case damages one thing the loader checks. Every one must drop the saved block, keep the
  // driver's defaults and delete all four keys.
  const Case cases[] = {
      {"driver updated", true,
       [](VlxPrinterSettingsTest* t, std::string*, int) {
         IniWriteInt(t->ini_.c_str(), "Printer", t->KeyOf("_dmDriverVersion").c_str(), 1);
       }},
      {"other record version", true,
       [](VlxPrinterSettingsTest* t, std::string*, int) {
         IniWriteInt(t->ini_.c_str(), "Printer", t->KeyOf("_dmSpecVersion").c_str(), 0x400);
       }},
      {"version key missing", true,
       [](VlxPrinterSettingsTest* t, std::string*, int) {
         IniDeleteKey(t->ini_.c_str(), "Printer", t->KeyOf("_dmSpecVersion").c_str());
       }},
      {"orientation 7 in the file", true,
       [](VlxPrinterSettingsTest*, std::string* dat, int at) {
         (*dat)[at + offsetof(DEVMODEA, dmOrientation)] = 7;
       }},
      {"unterminated name in the file", true,
       [](VlxPrinterSettingsTest*, std::string* dat, int at) {
         // Fills dmDeviceName with 'A' up to its full length, leaving no terminator.
         std::memset(&(*dat)[at], 'A', CCHDEVICENAME);
       }},
      {"other printer's record", true,
       [](VlxPrinterSettingsTest*, std::string* dat, int at) {
         // Writes the PDF printer's 11-character name plus its NUL, so the block names another
         // printer.
         std::memcpy(&(*dat)[at], "Orvalen_PDF", 12);
       }},
      {"file cut short", true,
       [](VlxPrinterSettingsTest*, std::string* dat, int at) { dat->resize(at + 10); }},
      {"position beyond the file", true,
       [](VlxPrinterSettingsTest* t, std::string*, int) {
         // 1 << 30 is 1073741824, far past the end of the small data file.
         IniWriteInt(t->ini_.c_str(), "Printer", t->KeyOf("_PositionInFile").c_str(), 1 << 30);
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from the saved data and INI, so damage from one case does not carry into
    // the next.
    std::string dat = saved;
    TempDir::Write(ini_, savedIni);
    c.damage(this, &dat, position);
    TempDir::Write(dat_, dat);
    VlxPrinter next(nullptr);
    VlxPrinter::Printer* again = Reload(&next);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetNumberCopies(), 1) << c.what << ": the driver's defaults stay";
    // Defaults still give a working device context.
    EXPECT_NE(again->dc, nullptr) << c.what;
    EXPECT_EQ(!HasKey("_dmSpecVersion") && !HasKey("_dmDriverVersion") &&
                  !HasKey("_PositionInFile") && !HasKey("_SizeInFile"),
              c.keysGo)
        << c.what;
  }

  // A missing file restores nothing and keeps the keys for later.
  TempDir::Write(ini_, savedIni);
  // A missing data file is not treated as damage. Nothing is restored and the keys are kept.
  std::remove(dat_.c_str());
  VlxPrinter next(nullptr);
  VlxPrinter::Printer* again = Reload(&next);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetNumberCopies(), 1);
  EXPECT_TRUE(HasKey("_SizeInFile"));
}

TEST_F(VlxPrinterSettingsTest, AFailedSaveKeepsTheOldFileAndKeysAndSaysSo) {
  mine_->SetNumberCopies(4);
  ASSERT_EQ(list_.SaveSettings(ini_.c_str(), "Printer", dat_.c_str()), S_OK);
  const std::string dat = TempDir::Read(dat_), ini = TempDir::Read(ini_);

  // The disk is full this time: nothing the next run reads may change.
  mine_->SetNumberCopies(2);
  // Writing to /dev/full fails with ENOSPC, which comes back as STG_E_MEDIUMFULL. Both files must
  // be exactly as the first save left them.
  EXPECT_EQ(list_.SaveSettings(ini_.c_str(), "Printer", "/dev/full"), STG_E_MEDIUMFULL);
  EXPECT_EQ(TempDir::Read(ini_), ini);
  EXPECT_EQ(TempDir::Read(dat_), dat);
  EXPECT_NE(VlxErrorLog::Instance()->GetMemoryText().find("/dev/full"), std::string::npos)
      << "the failure is logged";
  VlxPrinter next(nullptr);
  VlxPrinter::Printer* again = Reload(&next);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetNumberCopies(), 4) << "the last saved settings come back";

  // A list with no file manager fails the save with E_FAIL.
  VlxPrinter noFiles(nullptr);
  EXPECT_EQ(noFiles.SaveSettings(ini_.c_str(), "Printer", dat_.c_str()), E_FAIL);
}

// The printer data is written, then the settings file cannot take the
// keys (its disk is full, or its folder is gone): the save says so and
// takes the new data back, so the data file and the keys of the next run
// still belong together.
TEST_F(VlxPrinterSettingsTest, KeysThatCannotBeWrittenTakeTheNewDataBack) {
  // A 64 KiB disk lets the full-disk case run where it can be mounted. The missing-folder case
  // always runs.
  SmallDisk disk(64 * 1024);
  struct Place {
    const char* what;
    std::string ini;
    HRESULT expected;
  };
  std::vector<Place> places = {{"missing folder", dir_.File("gone/Orvalen.ini"), E_FAIL}};
  if (disk.Mounted()) {
    // Fill the small disk to its last byte.
    const std::string filler = disk.File("filler");
    FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'x');
    // Writes 4 KiB blocks until a write or a flush fails. The flush makes the disk report full
    // inside the loop rather than at fclose.
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    places.push_back({"full disk", disk.File("Orvalen.ini"), STG_E_MEDIUMFULL});
  }
  mine_->SetNumberCopies(3);
  for (const Place& place : places) {
    // Without earlier data, the data file just written must be removed again. With earlier data,
    // the old content must come back unchanged.
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(place.what) + (earlier ? ", earlier data" : ", first save"));
      std::remove(dat_.c_str());
      if (earlier) TempDir::Write(dat_, "the data the keys describe");
      const HRESULT hr = list_.SaveSettings(place.ini.c_str(), "Printer", dat_.c_str());
      // A missing folder only has to fail somehow; the full disk must say STG_E_MEDIUMFULL.
      if (place.expected == E_FAIL) EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
      else EXPECT_EQ(hr, place.expected);
      struct stat st;
      if (earlier) EXPECT_EQ(TempDir::Read(dat_), "the data the keys describe");
      else EXPECT_NE(::stat(dat_.c_str(), &st), 0) << "a data file without keys stays";
    }
  }
}

// ---- the print dialog, with a scripted zenity first on PATH ----

class VlxPrinterDialogTest : public VlxPrinterTest {
 protected:
  void SetUp() override {
    VlxPrinterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    // The fake logs its arguments and scans options up to "--". --timeout makes it exit 5 and
    // --version prints a version, so a printer name or description passed as an argument would
    // change its behaviour. --list reads rows from standard input. It logs each row joined with
    // "|" and prints the index cell of the row whose name equals FAKE_ZENITY_LIST, or that
    // variable itself when no row matches. --forms prints FAKE_ZENITY_FORM. Both exit with their
    // _RC variable.
    TempDir::Write(dir_.File("zenity"),
                   "#!/bin/sh\n"
                   "echo \"$*\" >> \"$FAKE_ZENITY_LOG\"\n"
                   // Options end at \"--\", as zenity's own parser has it.
                   "for a in \"$@\"; do\n"
                   "  case \"$a\" in\n"
                   "    --) break;;\n"
                   "    --timeout=*) exit 5;;\n"
                   "    --version) echo 3.44.0; exit 0;;\n"
                   "  esac\n"
                   "done\n"
                   "case \"$1\" in\n"
                   // The list's rows come on standard input, four cells a
                   // row (tick, index, name, description); the row named
                   // $FAKE_ZENITY_LIST is chosen and its index printed,
                   // anything else is printed as it is.
                   "  --list) rows=$(cat)\n"
                   "    printf '%s\\n' \"$rows\" | awk 'ORS=(NR%4?\"|\":\"\\n\")' >> \"$FAKE_ZENITY_LOG\"\n"
                   "    row=$(printf '%s\\n' \"$rows\" | awk -v want=\"$FAKE_ZENITY_LIST\" "
                   "'NR%4==3 && $0==want {print prev; exit} {prev=$0}')\n"
                   "    printf '%s\\n' \"${row:-$FAKE_ZENITY_LIST}\"; exit \"${FAKE_ZENITY_LIST_RC:-0}\";;\n"
                   "  --forms) printf '%s\\n' \"$FAKE_ZENITY_FORM\"; exit \"${FAKE_ZENITY_FORM_RC:-0}\";;\n"
                   "esac\n"
                   "exit 5\n");
    // The script must be executable to be found through PATH.
    chmod(dir_.File("zenity").c_str(), 0755);
    // Putting the temp folder first on PATH makes this script the zenity that is run.
    setenv("PATH", (dir_.Path() + ":" + oldPath_).c_str(), 1);
    setenv("FAKE_ZENITY_LOG", dir_.File("log").c_str(), 1);
    // Each dialog test starts from the PDF printer, so a change of selection can be seen.
    ASSERT_EQ(list_.SelectPrinterByName("Orvalen_PDF"), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    for (const char* v : {"FAKE_ZENITY_LIST", "FAKE_ZENITY_LIST_RC", "FAKE_ZENITY_FORM",
                          "FAKE_ZENITY_FORM_RC"})
      unsetenv(v);
    VlxPrinterTest::TearDown();
  }
  std::string Log() { return TempDir::Read(dir_.File("log")); }

  TempDir dir_;
  std::string oldPath_;
};

TEST_F(VlxPrinterDialogTest, TheChosenPrinterBecomesCurrentWithTheChosenSettings) {
  setenv("FAKE_ZENITY_LIST", server_.Queue().c_str(), 1);
  // The form answer holds four fields in order: paper, orientation, resolution and copies.
  setenv("FAKE_ZENITY_FORM", "Letter|Landscape|600 x 300 dpi|2", 1);
  EXPECT_EQ(list_.ShowPrintDialog(), 1);
  EXPECT_EQ(list_.GetCurrentPrinter(), mine_);
  // The list's first cell is the tick. The current printer's row is logged starting with TRUE.
  EXPECT_NE(Log().find("\nTRUE|"), std::string::npos) << "the current printer is marked";
  EXPECT_NE(Log().find("|Orvalen_PDF|"), std::string::npos) << Log();
  EXPECT_NE(Log().find("--combo-values=A4|Letter"), std::string::npos) << Log();
  DEVMODEA* dm = ModeOf(mine_);
  EXPECT_STREQ(DevModeExtra(dm)->media, "na_letter_8.5x11in");
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmPrintQuality, 600);
  EXPECT_EQ(dm->dmYResolution, 300);
  EXPECT_EQ(dm->dmCopies, 2);
  Unlock(mine_);
  // The new settings are applied by remaking the device context, which now reports 600 dpi across.
  EXPECT_EQ(GetDeviceCaps(mine_->dc, LOGPIXELSX), 600) << "device context made again";

  // Empty fields keep what is set; a copy count the printer cannot print too.
  setenv("FAKE_ZENITY_FORM", "||300 x 300 dpi|0", 1);
  EXPECT_EQ(list_.ShowPrintDialog(), 1);
  dm = ModeOf(mine_);
  EXPECT_STREQ(DevModeExtra(dm)->media, "na_letter_8.5x11in");
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmPrintQuality, 300);
  EXPECT_EQ(dm->dmCopies, 2);
  Unlock(mine_);
}

TEST_F(VlxPrinterDialogTest, PrinterNamesAndDescriptionsAreRowsNotOptions) {
  // Queues anyone with access to the print server could add.
  const std::string timeout = server_.Queue() + "_timeout", version = server_.Queue() + "_version";
  // Descriptions that read like zenity options. Passed as arguments, one would make the fake exit
  // 5 and the other would answer with a version.
  for (const auto& [queue, description] : {std::pair{timeout, "--timeout=1"},
                                          std::pair{version, "--version"}})
    ASSERT_EQ(orvalen_test::RunProgram({"lpadmin", "-h", server_.Socket(), "-p", queue, "-E",
                                        "-v", "file:/dev/null", "-D", description, "-P",
                                        std::string(std::getenv("ORVALEN_FIXTURES")) +
                                            "/print/orvalen-test-pdf.ppd"}),
              0);
  VlxPrinter list(nullptr);
  ASSERT_EQ(list.EnumPrinters(), S_OK);
  ASSERT_EQ(list.SelectPrinterByName("Orvalen_PDF"), 1);
  setenv("FAKE_ZENITY_LIST", server_.Queue().c_str(), 1);
  setenv("FAKE_ZENITY_FORM", "Letter|||3", 1);
  const int shown = list.ShowPrintDialog();
  // The extra queues are removed before checking, so they do not stay on the server.
  for (const std::string& queue : {timeout, version})
    orvalen_test::RunProgram({"lpadmin", "-h", server_.Socket(), "-x", queue});
  EXPECT_EQ(shown, 1);
  EXPECT_STREQ(list.GetCurrentPrinter()->name, server_.Queue().c_str());
  // Nothing from the print server is an argument: the rows came on
  // standard input, each whole.
  EXPECT_EQ(Log().find("--timeout=1 "), std::string::npos) << Log();
  EXPECT_NE(Log().find("|" + timeout + "|--timeout=1\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("|" + version + "|--version\n"), std::string::npos) << Log();
}

TEST_F(VlxPrinterDialogTest, CancelIsShownAndFailureIsReported) {
  struct Case {
    const char* what;
    const char* list;
    const char* listRc;
    const char* form;
    const char* formRc;
    int result;
  };
  const std::string mine = server_.Queue();
  // A cancel at either step returns 1 and changes nothing. A failing zenity, an unknown printer, a
  // short form answer or a paper the printer lacks returns 0. In every case the PDF printer stays
  // current.
  const Case cases[] = {
      {"cancelled printer choice", "", "1", "", "0", 1},
      {"cancelled settings", mine.c_str(), "0", "", "1", 1},
      {"zenity failed", "", "5", "", "0", 0},
      {"answer that is no printer", "No_Such_Printer", "0", "", "0", 0},
      {"form answer with too few fields", mine.c_str(), "0", "A4|Portrait", "0", 0},
      {"paper the printer does not have", mine.c_str(), "0", "A0|||", "0", 0},
  };
  for (const Case& c : cases) {
    setenv("FAKE_ZENITY_LIST", c.list, 1);
    setenv("FAKE_ZENITY_LIST_RC", c.listRc, 1);
    setenv("FAKE_ZENITY_FORM", c.form, 1);
    setenv("FAKE_ZENITY_FORM_RC", c.formRc, 1);
    ASSERT_EQ(list_.SelectPrinterByName("Orvalen_PDF"), 1);
    EXPECT_EQ(list_.ShowPrintDialog(), c.result) << c.what;
    EXPECT_STREQ(list_.GetCurrentPrinter()->name, "Orvalen_PDF") << c.what;
  }
  // No zenity at all.
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(list_.ShowPrintDialog(), 0);
}

// The second server's queue is not in the list made before it started. The answer names no known
// printer, so the dialog returns 0 and the selection stays.
TEST_F(VlxPrinterDialogTest, APrinterAddedAfterTheListWasMadeIsNotTaken) {
  CupsTestServer later;
  std::string why;
  ASSERT_TRUE(later.Start(&why)) << why;
  setenv("FAKE_ZENITY_LIST", later.Queue().c_str(), 1);
  setenv("FAKE_ZENITY_FORM", "|||", 1);
  EXPECT_EQ(list_.ShowPrintDialog(), 0);
  EXPECT_STREQ(list_.GetCurrentPrinter()->name, "Orvalen_PDF");
  later.Stop();
}

// ---- printing through the queue ----

// A job as the conversion engine makes them: its own copies of the
// printer's settings, a page with a bitmap at two copy positions.
class PageTask : public VlxPrinterQueue::Task {
 public:
  explicit PageTask(std::string name) : m_name(std::move(name)) {}
  // Only copies made by CreateQueuedCopy hold duplicated handles. The job built by the test keeps
  // null handles.
  ~PageTask() override {
    GlobalFree(m_mode);
    GlobalFree(m_names);
  }
  const char* GetName() override { return m_name.c_str(); }
  // The copy takes the along resolution and its own settings and names at the moment it is queued.
  // Later changes to the printer do not reach the job.
  Task* CreateQueuedCopy(VlxPrinter::Printer* printer) override {
    auto* copy = new PageTask(m_name);
    copy->m_dpi = printer->GetDpiAlong();
    printer->DuplicateHGlobals(&copy->m_mode, &copy->m_names);
    return copy;
  }
  HRESULT Execute() override {
    HDC dc = CreatePrinterDC(m_mode, m_names);
    // Without a device context nothing is started and no document is opened.
    if (dc == nullptr) return VLX_E_PRINT_NO_DC;
    HRESULT hr = BeginPrintDocument(dc, m_name.c_str());
    if (SUCCEEDED(hr)) {
      HDC memory = CreateCompatibleDC(dc);
      BITMAPINFO bi{};
      // Negative height gives a top-down bitmap of m_dpi × m_dpi/2 pixels, that is 1 × 0.5 inch.
      // At 300 dpi this is 300 × 150.
      bi.bmiHeader = {sizeof(BITMAPINFOHEADER), m_dpi, -m_dpi / 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      void* bits = nullptr;
      HBITMAP tile = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      // DIB rows are padded to 4 bytes: 300 px × 3 = 900 stays 900, while 301 px gives 903,
      // rounded to 904.
      const int row = ((m_dpi * 3 + 3) / 4) * 4;
      for (int y = 0; y < m_dpi / 2; ++y)
        for (int x = 0; x < m_dpi; ++x) static_cast<BYTE*>(bits)[y * row + x * 3 + 1] = 200;
      // Both copies sit 1 inch from the printable area's left edge, at 1 and 2 inches down.
      for (int copyY : {0, m_dpi}) DrawBitmapToPrinter(dc, memory, tile, m_dpi, m_dpi + copyY);
      DeleteDC(memory);
      DeleteObject(tile);
      // The document's result is what ends the print. An error from ending it replaces the earlier
      // success.
      hr = EndPrintDocument(dc);
    }
    DeleteDC(dc);
    return hr;
  }

 private:
  std::string m_name;
  int m_dpi = 0;
  HGLOBAL m_mode = nullptr;
  HGLOBAL m_names = nullptr;
};

TEST_F(VlxPrinterTest, AQueuedJobPrintsItsPageOnTheWorker) {
  VlxPrinterQueue queue;
  PageTask job("green.tif");
  ASSERT_EQ(queue.AddTask(&job, mine_), S_OK);
  queue.WaitUntilEmpty();
  ASSERT_EQ(queue.HasErrors(), 0);
  ASSERT_EQ(CupsTestServer::WaitUntilIdle(server_.Queue()), 1);
  orvalen_test::PdfInfo info;
  ASSERT_TRUE(orvalen_test::ReadPdfInfo(server_.Output(), &info));
  EXPECT_EQ(info.pages, 1);
  EXPECT_EQ(info.title, "green.tif");
  orvalen_test::Raster r;
  // Renders at 100 dpi, so inches × 100 gives the pixel to sample.
  ASSERT_TRUE(orvalen_test::RenderFirstPage(server_.Output(), 100, &r));
  // 1 x 0.5 inch tiles at device (1, 1) and (1, 2) inches; the printable
  // area starts 0.25 inch right of and 0.5 inch below the paper's corner.
  auto green = [&](double xIn, double yIn) {
    const unsigned char* p = r.At(static_cast<int>(xIn * 100), static_cast<int>(yIn * 100));
    // The drawn green value is 200; the bounds allow for rendering and colour conversion.
    return p[0] < 40 && p[1] > 160 && p[1] < 240 && p[2] < 40;
  };
  // On paper the first tile spans x 1.25–2.25 and y 1.5–2.0 inches, and the second spans y
  // 2.5–3.0. The points sample inside, in the 2.0–2.5 gap, and just outside the left, right and
  // bottom edges.
  EXPECT_TRUE(green(1.30, 1.55));
  EXPECT_TRUE(green(2.20, 1.95));
  EXPECT_FALSE(green(1.30, 2.05)) << "gap between the copies";
  EXPECT_TRUE(green(1.30, 2.55));
  EXPECT_TRUE(green(2.20, 2.95));
  EXPECT_FALSE(green(1.20, 1.55));
  EXPECT_FALSE(green(2.30, 1.55));
  EXPECT_FALSE(green(1.30, 3.05));
}

TEST_F(VlxPrinterTest, AJobWhosePrinterWentAwayComesBackAsAnError) {
  VlxPrinterQueue queue;
  PageTask job("lost.tif");
  server_.Stop();
  // Queuing still succeeds: the job copies its settings from the list, which still holds the
  // printer.
  ASSERT_EQ(queue.AddTask(&job, mine_), S_OK);
  queue.WaitUntilEmpty();
  ASSERT_EQ(queue.HasErrors(), 1);
  VlxPrinterQueue::Error* e = queue.PopError();
  EXPECT_EQ(static_cast<std::uint32_t>(e->GetResult()), 0x81000001u);
  EXPECT_STREQ(e->GetTask()->GetName(), "lost.tif");
  // The test releases the task from the error and then deletes the error itself.
  e->ReleaseTask();
  delete e;
}

}  // namespace
