/*
 * Tests IsUsbDevicePresent and the SetupApi calls it uses against a temporary directory tree
 * selected with SetUsbDeviceRoot. SetUp builds a fresh tree before each test. TearDown resets the
 * root to nullptr before removing the tree.
 */
#include "framework/VlxUsbDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/SetupApi.h"
#include "platform/win32/OsError.h"

namespace fs = std::filesystem;

namespace {

// A small copy of the kernel's USB device tree: root hubs, devices and
// interface directories (which have no ids).
class VlxUsbDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvalen-usb-" + std::to_string(::getpid()));
    // Clears anything left at this path by an earlier run with the same process id.
    fs::remove_all(root_);
    Device("usb1", "1d6b\n", "0002\n");
    Device("1-1", "0955\n", "7002\n");
    Device("1-2", "046D\n", "c52b\n");  // upper-case digits as a kernel never writes them
    fs::create_directories(root_ / "1-1:1.0");
    Device("2-1", "0955\n", "");            // no product id
    Device("2-2", "zzzz\n", "0007\n");      // not a number
    Device("2-3", "123456789\n", "0007\n");  // too long for an id
    SetUsbDeviceRoot(root_.c_str());
  }
  void TearDown() override {
    SetUsbDeviceRoot(nullptr);
    fs::remove_all(root_);
  }
  void Device(const char* name, const char* vid, const char* pid) {
    fs::create_directories(root_ / name);
    std::ofstream(root_ / name / "idVendor") << vid;
    // An empty `pid` writes no idProduct file, which gives a device with only a vendor id.
    if (*pid) std::ofstream(root_ / name / "idProduct") << pid;
  }
  fs::path root_;
};

TEST_F(VlxUsbDeviceTest, FindsPluggedInDevicesByVendorAndProduct) {
  struct Case {
    unsigned vid, pid;
    int present;
  } cases[] = {
      {0x0955, 0x7002, 1}, {0x0955, 0x0007, 0}, {0x046d, 0xc52b, 1}, {0x1d6b, 0x0002, 1},
      {0x0955, 0, 0},      {0, 0, 0},           {0, 0x0007, 0},      {0x7002, 0x0955, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsbDevicePresent(c.vid, c.pid), c.present) << c.vid << ":" << c.pid;
}

TEST_F(VlxUsbDeviceTest, DevicePathsHaveTheLowerCaseWindowsForm) {
  HDEVINFO list = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
                                       DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(list, INVALID_DEVINFO_HANDLE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  std::vector<std::string> paths;
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, i, &data); ++i) {
    DWORD size = 0;
    // The first call is expected to fail, since it only reports the size needed.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &size, nullptr));
    std::vector<char> buf(size);
    auto* d = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    d->cbSize = sizeof *d;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(list, &data, d, size, nullptr, nullptr));
    paths.emplace_back(d->DevicePath);
  }
  // Enumeration must end because the index ran past the last interface, not on some other error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  SetupDiDestroyDeviceInfoList(list);
  // Of the device directories, only usb1, 1-1 and 1-2 have two readable ids, and the interface
  // directory 1-1:1.0 has none.
  ASSERT_EQ(paths.size(), 3u);  // the devices whose ids could be read
  EXPECT_EQ(paths[0], "\\\\?\\usb#vid_0955&pid_7002#1-1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  // 1-2's upper-case "046D" must come out lower-case in the path.
  EXPECT_EQ(paths[1], "\\\\?\\usb#vid_046d&pid_c52b#1-2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
}

TEST_F(VlxUsbDeviceTest, AMissingTreeMeansNoDevice) {
  // TearDown still resets the root, so this override does not leak into other tests.
  SetUsbDeviceRoot((root_ / "absent").c_str());
  EXPECT_EQ(IsUsbDevicePresent(0x0955, 0x7002), 0);
}

}  // namespace
