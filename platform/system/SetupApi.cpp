/*
 * Builds a device interface list from a directory of USB device entries, the sysfs tree by
 * default. SetupDiGetClassDevsA reads the directory once, turns each device with readable vendor
 * and product ids into a lower-case device path, and hands out the list as the HDEVINFO.
 * SetupDiEnumDeviceInterfaces stores an index into that list in the record's Reserved field, and
 * SetupDiGetDeviceInterfaceDetailA uses that index to copy the path out. The list is a snapshot,
 * freed by SetupDiDestroyDeviceInfoList; devices added or removed later appear only in a new list.
 */
#include "platform/system/SetupApi.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/OsError.h"

namespace {

// Guards g_root, which SetUsbDeviceRoot may change while another thread builds a list; Root hands
// out a copy taken under the lock.
std::mutex g_rootLock;
std::string g_root = "/sys/bus/usb/devices";

std::string Root() {
  std::lock_guard<std::mutex> g(g_rootLock);
  return g_root;
}

// The object behind an HDEVINFO: device paths in sorted directory-name order, indexed by the
// Reserved field of the interface records.
struct DeviceList {
  std::vector<std::string> paths;
};

// Reads a small sysfs attribute holding a hexadecimal id ("0955\n").
bool ReadHexId(const std::string& file, unsigned* value) {
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return false;
  char text[16] = {};
  // At most 15 bytes are read, leaving room for the NUL set below.
  std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  unsigned v = 0;
  int digits = 0;
  // Parsing stops at the first non-hex character, such as the newline, so "1a2B" followed by a
  // newline gives 0x1a2b.
  for (const char* p = text; *p && std::isxdigit(static_cast<unsigned char>(*p)); ++p, ++digits) {
    // A fifth digit would make the value wider than 16 bits, so the id is refused rather than cut.
    if (digits == 4) return false;  // ids are 16 bits
    v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                                   : std::tolower(*p) - 'a' + 10);
  }
  // An empty file, or one that starts with a non-hex character, yields no id.
  if (digits == 0) return false;
  *value = v;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void SetUsbDeviceRoot(const char* path) {
  std::lock_guard<std::mutex> g(g_rootLock);
  g_root = path ? path : "/sys/bus/usb/devices";
}

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char*, HWND, DWORD flags) {
  if (!classGuid || !(*classGuid == GUID_DEVINTERFACE_USB_DEVICE) || !(flags & DIGCF_DEVICEINTERFACE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_DEVINFO_HANDLE;
  }
  const std::string root = Root();
  DIR* dir = opendir(root.c_str());
  if (!dir) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_DEVINFO_HANDLE;
  }
  auto* list = new (std::nothrow) DeviceList;
  if (!list) {
    closedir(dir);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_DEVINFO_HANDLE;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    // Interfaces ("1-1:1.0") and the directory links carry no device ids.
    if (e->d_name[0] == '.' || std::strchr(e->d_name, ':')) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);
  // Sorting by name gives each device a stable index for the life of the list, whatever order
  // readdir returned.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    unsigned vid, pid;
    // Entries lacking either readable id are left out, so list indexes count only devices that
    // have both.
    if (!ReadHexId(root + "/" + name + "/idVendor", &vid) || !ReadHexId(root + "/" + name + "/idProduct", &pid))
      continue;
    char ids[32];
    // Each id is printed as four lower-case hex digits, zero padded: vendor 0x1a2b with product
    // 0x3 gives vid_1a2b&pid_0003.
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vid, pid);
    list->paths.push_back(Lower("\\\\?\\usb#" + std::string(ids) + "#" + name +
                                "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"));
  }
  // A directory with no usable devices still gives a valid, empty list; enumeration then fails at
  // index 0 with ERROR_NO_MORE_ITEMS.
  return reinterpret_cast<HDEVINFO>(list);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list) {
  if (!list || list == INVALID_DEVINFO_HANDLE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete reinterpret_cast<DeviceList*>(list);
  return TRUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, SP_DEVINFO_DATA*, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data) {
  // The record's cbSize must be set to sizeof(SP_DEVICE_INTERFACE_DATA) before the call; any other
  // value is refused.
  if (!list || list == INVALID_DEVINFO_HANDLE || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
      !classGuid || !(*classGuid == GUID_DEVINTERFACE_USB_DEVICE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* l = reinterpret_cast<DeviceList*>(list);
  if (index >= l->paths.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  data->InterfaceClassGuid = GUID_DEVINTERFACE_USB_DEVICE;
  data->Flags = 1;  // SPINT_ACTIVE
  // The index is the only link between this record and its path; SetupDiGetDeviceInterfaceDetailA
  // reads it back to choose the path.
  data->Reserved = index;
  return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO list, const SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA*) {
  if (!list || list == INVALID_DEVINFO_HANDLE || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* l = reinterpret_cast<DeviceList*>(list);
  // An index past the end of this list, such as one taken from a longer list, is refused instead
  // of read out of range.
  if (data->Reserved >= l->paths.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string& path = l->paths[data->Reserved];
  // The record size is the header before DevicePath plus the path and its NUL: a 40-character path
  // needs offsetof(..., DevicePath) + 41 bytes.
  const std::size_t need = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1;
  // The size is reported before any other check, so a first call with a null record learns how
  // much to allocate.
  if (requiredSize) *requiredSize = static_cast<DWORD>(need);
  if (!detail || detailSize < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // cbSize is checked only once the buffer is big enough, and it is compared with the fixed
  // structure size rather than with the allocated size.
  if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
  return TRUE;
}
