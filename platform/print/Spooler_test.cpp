/*
 * Exercises the CUPS-backed spooler functions against a private test server: listing printers with
 * their default settings, finding the default printer, opening one by exact name, checking
 * settings records, and failing when no server answers. SetUp starts the server and a queue of
 * this test's own, skipping the test when no server can be started, and TearDown removes that
 * queue. The tests rely on the server's "Orvalen_PDF" queue being the default printer with A4
 * media at 300 dpi, and on the test's own queue not being the default.
 */
#include "platform/print/Spooler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/testing/CupsTestServer.h"
#include "platform/win32/OsError.h"

namespace {

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // GTEST_SKIP in SetUp skips the test body, so a machine without a CUPS server reports skipped
    // tests rather than failures.
    if (!server_.Start(&why)) GTEST_SKIP() << why;
  }
  void TearDown() override { server_.Stop(); }

  // Every listed printer, by the two-call protocol.
  std::vector<PRINTER_INFO_2A> List(std::vector<BYTE>* storage) {
    DWORD needed = 0, returned = 0;
    // The first call, with a null buffer and size 0, must fail with ERROR_INSUFFICIENT_BUFFER and
    // report the size the listing needs.
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr,
                               0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(needed, 0u);
    // A racing test may add a queue between the calls: allow for growth.
    storage->assign(needed + 4096, 0);
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2,
                              storage->data(), static_cast<DWORD>(storage->size()), &needed,
                              &returned));
    // The records sit at the start of storage, and their pointers point further into it, so the
    // caller must keep storage alive while it uses the returned copies.
    auto* p = reinterpret_cast<PRINTER_INFO_2A*>(storage->data());
    return std::vector<PRINTER_INFO_2A>(p, p + returned);
  }

  orvalen_test::CupsTestServer server_;
};

TEST_F(SpoolerTest, ListsPrintersWithTheirDefaultSettings) {
  std::vector<BYTE> storage;
  std::vector<PRINTER_INFO_2A> list = List(&storage);
  const PRINTER_INFO_2A* pdf = nullptr;
  const PRINTER_INFO_2A* mine = nullptr;
  for (const PRINTER_INFO_2A& p : list) {
    if (std::string(p.pPrinterName) == "Orvalen_PDF") pdf = &p;
    if (p.pPrinterName == server_.Queue()) mine = &p;
  }
  ASSERT_NE(pdf, nullptr);
  ASSERT_NE(mine, nullptr);
  // Only the server's default queue carries PRINTER_ATTRIBUTE_DEFAULT; the test's own queue must
  // not.
  EXPECT_EQ(pdf->Attributes & PRINTER_ATTRIBUTE_DEFAULT, PRINTER_ATTRIBUTE_DEFAULT);
  EXPECT_EQ(mine->Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  EXPECT_STREQ(pdf->pDriverName, "Orvalen Test PDF Printer");
  EXPECT_NE(std::string(pdf->pPortName).find("/printers/Orvalen_PDF"), std::string::npos);

  const DEVMODEA* dm = pdf->pDevMode;
  ASSERT_TRUE(IsValidDevMode(dm, kDevModeBlockSize));
  EXPECT_STREQ(dm->dmDeviceName, "Orvalen_PDF");
  EXPECT_EQ(dm->dmDriverVersion, DriverVersionFor("Orvalen Test PDF Printer"));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm->dmCopies, 1);
  EXPECT_EQ(dm->dmPrintQuality, 300);
  EXPECT_EQ(dm->dmYResolution, 300);
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  EXPECT_STREQ(DevModeExtra(dm)->media, "iso_a4_210x297mm");
  // The driver's imageable area: 18 pt left and right, 36 pt top and bottom.
  EXPECT_NEAR(DevModeExtra(dm)->marginLeft, 635, 1);
  EXPECT_NEAR(DevModeExtra(dm)->marginRight, 635, 1);
  EXPECT_NEAR(DevModeExtra(dm)->marginTop, 1270, 1);
  EXPECT_NEAR(DevModeExtra(dm)->marginBottom, 1270, 1);
  // A4 is 210 by 297 mm, which is 2100 by 2970 in tenths of a millimetre; the tolerance of 1
  // allows for rounding.
  EXPECT_NEAR(dm->dmPaperWidth, 2099, 1);
  EXPECT_NEAR(dm->dmPaperLength, 2970, 1);

  char name[64];
  DWORD size = 4;
  // Four characters cannot hold "Orvalen_PDF" (11 characters), so the call fails and reports 12:
  // the name plus its zero.
  EXPECT_FALSE(GetDefaultPrinterA(name, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 12u);
  size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterA(name, &size));
  EXPECT_STREQ(name, "Orvalen_PDF");
}

TEST_F(SpoolerTest, OpensPrintersByExactNameOnly) {
  HANDLE h = nullptr;
  // An unknown name fails and leaves the handle null.
  EXPECT_FALSE(OpenPrinterA("No_Such_Printer", &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(h, nullptr);

  ASSERT_TRUE(OpenPrinterA(server_.Queue().c_str(), &h, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(h, 2, buffer.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  EXPECT_EQ(info->pPrinterName, server_.Queue());
  EXPECT_TRUE(IsValidDevMode(info->pDevMode, kDevModeBlockSize));
  // Level 1 is refused with ERROR_INVALID_LEVEL even though the buffer is large enough for level
  // 2.
  EXPECT_FALSE(GetPrinterA(h, 1, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerTest, DocumentPropertiesAcceptsOnlySettingsThePrinterSupports) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(server_.Queue().c_str(), &h, nullptr));
  const char* name = server_.Queue().c_str();
  // Mode 0 asks only for the size of the settings record.
  EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, nullptr, nullptr, 0),
            static_cast<LONG>(kDevModeBlockSize));
  std::vector<BYTE> block(kDevModeBlockSize);
  auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
  // The printer's defaults land in block, which each case below copies as its starting point.
  ASSERT_EQ(DocumentPropertiesA(nullptr, h, name, dm, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_TRUE(IsValidDevMode(dm, block.size()));

  struct Case {
    const char* what;
    short xdpi, ydpi;
    const char* media;
    LONG expected;
  };
  // The expectations assume that the test queue offers 600x300 and 300x300 dpi and Letter media
  // besides A4, but neither 1200 dpi nor A3.
  const Case cases[] = {
      {"listed unequal resolution", 600, 300, "iso_a4_210x297mm", IDOK},
      {"other listed media", 300, 300, "na_letter_8.5x11in", IDOK},
      {"resolution not offered", 1200, 1200, "iso_a4_210x297mm", -1},
      {"media not offered", 300, 300, "iso_a3_297x420mm", -1},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the defaults, so one case's changes cannot carry over
    // into the next.
    std::vector<BYTE> in = block;
    auto* d = reinterpret_cast<DEVMODEA*>(in.data());
    d->dmPrintQuality = c.xdpi;
    d->dmYResolution = c.ydpi;
    std::strcpy(DevModeExtra(d)->media, c.media);
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, nullptr, d, DM_IN_BUFFER), c.expected)
        << c.what;
  }
  // Another printer's settings are refused.
  std::vector<BYTE> other = block;
  // Only the device name differs from a record this printer accepted, so the -1 below comes from
  // the name alone.
  std::strcpy(reinterpret_cast<DEVMODEA*>(other.data())->dmDeviceName, "Orvalen_PDF");
  EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, nullptr,
                                reinterpret_cast<DEVMODEA*>(other.data()), DM_IN_BUFFER),
            -1);
  EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, nullptr, dm, DM_IN_PROMPT), -1);
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerTest, AnUnreachableServerIsAFailureNotAnEmptyList) {
  // libcups keeps its server per thread: this thread asks a socket that
  // nobody listens on.
  BOOL ok = TRUE;
  DWORD error = 0;
  std::thread t([&] {
    std::string dead = orvalen_test::CupsTestServer::CupsDir() + "/no-server.sock";
    // The server is changed on this thread only, so the fixture's server stays in use on the main
    // thread.
    cupsSetServer(dead.c_str());
    DWORD needed = 0, returned = 0;
    ok = EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    error = GetLastError();
  });
  // Joining before the checks makes ok and error, which were written on the other thread, safe to
  // read here.
  t.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, RPC_S_SERVER_UNAVAILABLE);
}

}  // namespace
