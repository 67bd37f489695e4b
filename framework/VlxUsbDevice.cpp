/*
 * Answers whether a present USB device has a given vendor and product id. It enumerates the USB
 * device interfaces through SetupApi, reads each interface's device path, and parses the
 * hexadecimal numbers after "vid_" and "pid_". The device list is destroyed once the loop ends.
 */
#include "framework/VlxUsbDevice.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/SetupApi.h"

namespace {
// The hexadecimal number after `key` in the device path; 0 when the key or
// the number is missing. Paths are lower-case, so the search is too.
unsigned IdAfter(const char* path, const char* key) {
  const char* p = std::strstr(path, key);
  if (!p) return 0;
  p += std::strlen(key);
  char* end = nullptr;
  // Base 16 stops at the first character that is not a hex digit. For example, "vid_0955&pid_7002"
  // gives 0x955, with end left at the '&'.
  unsigned long v = std::strtoul(p, &end, 16);
  // If end == p, no digit followed the key. Values wider than 32 bits also give 0, so they match
  // no id.
  return (end == p || v > 0xFFFFFFFFul) ? 0 : static_cast<unsigned>(v);
}
}  // namespace

int IsUsbDevicePresent(unsigned vendorId, unsigned productId) {
  HDEVINFO list = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
                                       DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (list == INVALID_DEVINFO_HANDLE) return 0;
  int found = 0;
  // Stops at the first match, or when enumeration reports no interface at this index.
  for (DWORD index = 0; !found; ++index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_DEVINTERFACE_USB_DEVICE, index, &data)) break;
    DWORD size = 0;
    // Called with no buffer, this only reports the size needed in `size`; its failure is expected
    // and ignored.
    SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<char> buffer(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    // cbSize is set to the fixed struct size rather than `size`, which is what the detail call
    // checks for.
    if (!SetupDiGetDeviceInterfaceDetailA(list, &data, detail, size, nullptr, nullptr)) continue;
    const unsigned vid = IdAfter(detail->DevicePath, "vid_");
    const unsigned pid = IdAfter(detail->DevicePath, "pid_");
    // Ids of 0 never match, so a 0 argument gives 0 even when parsing failed for some device.
    if (vid != 0 && vid == vendorId && pid != 0 && pid == productId) found = 1;
  }
  SetupDiDestroyDeviceInfoList(list);
  return found;
}
