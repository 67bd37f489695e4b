/*
 * Tests the ini-backed registry with the machine and user files pointed at a temporary folder by
 * the fixture. They cover creating keys, setting and reading strings and numbers, size queries,
 * read-only handles, HKCR keys stored in the user file, deleting subkeys before their parents, and
 * a write-protected machine file.
 */
#include "platform/registry/Registry.h"

#include "platform/win32/ResultCodes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  // HKCR is not set here because it shares the user file with HKCU.
  void SetUp() override {
    RegSetRootFile(HKEY_LOCAL_MACHINE, dir.File("machine.ini").c_str());
    RegSetRootFile(HKEY_CURRENT_USER, dir.File("user.ini").c_str());
  }
  // A null path restores the default locations, so later tests do not keep paths into this test's
  // temporary folder.
  void TearDown() override {
    RegSetRootFile(HKEY_LOCAL_MACHINE, nullptr);
    RegSetRootFile(HKEY_CURRENT_USER, nullptr);
  }
  TempDir dir;
};

// Returns distinct markers for a missing key, a missing value and a value that is not text, so
// failures show which step went wrong.
std::string QueryString(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buffer[512];
  DWORD size = sizeof buffer, type = 0;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return "<no value>";
  return type == REG_SZ ? std::string(buffer) : "<not text>";
}

}  // namespace

TEST_F(RegistryTest, ValuesRoundTripThroughIniFiles) {
  // Before any create the machine file does not exist, and a missing file reads as an empty
  // document.
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Orvalen", "Language"), "<no key>");

  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Orvalen", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // sizeof counts the closing NUL, which ends the stored text.
  const char language[] = "  English \"UK\"  ";  // blanks and quotes survive
  ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(language), sizeof language),
            ERROR_SUCCESS);
  const DWORD number = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  const char evil[] = "x\n[Other]\nValue=1";
  // 87 is invalid parameter: the newline would add a section and a key to the file.
  EXPECT_EQ(RegSetValueExA(key, "Manual", 0, REG_SZ, reinterpret_cast<const BYTE*>(evil), sizeof evil), 87);
  RegCloseKey(key);

  // Key paths and value names match regardless of case.
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "software\\ORVALEN\\orvalen", "language"), language);
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Orvalen", "Manual"), "<no value>");
  EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Orvalen\\Orvalen", "Language"), "<no key>");  // other hive

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Orvalen", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Language", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // The 16 characters plus NUL give 17.
  EXPECT_EQ(size, sizeof language);
  char small[4];
  size = sizeof small;
  // 4 bytes is less than 17, so nothing is copied and size reports the 17 needed.
  EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
            static_cast<LSTATUS>(ERROR_MORE_DATA));
  EXPECT_EQ(size, sizeof language);
  DWORD back = 0;
  size = 4;
  ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&back), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(back, number);
  // Opened for reading only: no writes through this handle.
  EXPECT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            static_cast<LSTATUS>(ERROR_ACCESS_DENIED));
  RegCloseKey(key);
  EXPECT_NE(TempDir::Read(dir.File("machine.ini")).find("[Software\\Orvalen\\Orvalen]"), std::string::npos);
}

TEST_F(RegistryTest, ClassesKeysCreateAndDeleteInOrder) {
  // The thumbnail registration's pattern: class key, server subkey, values.
  HKEY cls = nullptr, server = nullptr;
  // Under HKCR this lands in Software\Classes\CLSID\{abc} in user.ini.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{abc}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cls, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{abc}\\InProcServer32", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &server, nullptr),
            ERROR_SUCCESS);
  const char model[] = "Apartment";
  ASSERT_EQ(RegSetValueExA(server, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model),
            ERROR_SUCCESS);
  // A null name sets the default value; 11 is "Thumbnails" plus its NUL.
  ASSERT_EQ(RegSetValueExA(cls, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Thumbnails"), 11), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "CLSID\\{abc}", ""), "Thumbnails");  // the default value

  // Refused while the InProcServer32 subkey exists.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{abc}"), static_cast<LSTATUS>(ERROR_ACCESS_DENIED));  // has a subkey
  EXPECT_EQ(RegDeleteValueA(server, "ThreadingModel"), ERROR_SUCCESS);
  // Deleting the same value twice reports the second one as not found.
  EXPECT_EQ(RegDeleteValueA(server, "ThreadingModel"), static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  // An empty subkey deletes the key the handle itself names.
  EXPECT_EQ(RegDeleteKeyA(server, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{abc}"), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "CLSID\\{abc}", ""), "<no key>");
  // Handles stay valid to close after their keys are deleted; closing only frees the handle.
  RegCloseKey(server);
  RegCloseKey(cls);
}

TEST_F(RegistryTest, ReadOnlyMachineFileRefusesWrites) {
  TempDir::Write(dir.File("machine.ini"), "[Software\\Orvalen\\Orvalen]\nLanguage=\"Russian\"\n");
  ::chmod(dir.File("machine.ini").c_str(), 0444);
  HKEY key = nullptr;
  // Opening only reads the file, so it succeeds even though the file is read-only.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Orvalen", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_NE(RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>("English"), 8), ERROR_SUCCESS);
  RegCloseKey(key);
  // The failed write left the file and its value untouched.
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\Orvalen\\Orvalen", "Language"), "Russian");
}
