// The device-interface listing of SetupAPI, for USB devices only, read
// from the kernel's USB device tree in sysfs.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/Guid.h"
#include "platform/win32/Handle.h"  // ERROR_INSUFFICIENT_BUFFER

// {A5DCBF10-6530-11D2-901F-00C04FB951ED}
constexpr GUID GUID_DEVINTERFACE_USB_DEVICE = {0xA5DCBF10, 0x6530, 0x11D2,
                                               {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

constexpr DWORD DIGCF_DEFAULT = 0x01;
constexpr DWORD DIGCF_PRESENT = 0x02;
constexpr DWORD DIGCF_ALLCLASSES = 0x04;
constexpr DWORD DIGCF_PROFILE = 0x08;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

ORVALEN_DECLARE_HANDLE(HDEVINFO);
inline HDEVINFO const INVALID_DEVINFO_HANDLE = reinterpret_cast<HDEVINFO>(static_cast<std::intptr_t>(-1));

struct SP_DEVINFO_DATA;  // device records are not offered

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  UINT_PTR Reserved;  // index of the interface in its list
};

// A variable-length record: DevicePath runs on past the declared array.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;  // set by the caller to sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
  char DevicePath[1];
};

// Lists the present USB devices (classGuid must be
// GUID_DEVINTERFACE_USB_DEVICE with DIGCF_DEVICEINTERFACE); enumerator and
// parent are ignored. INVALID_DEVINFO_HANDLE when the class is not
// supported or the device tree cannot be read. Free the list with
// SetupDiDestroyDeviceInfoList.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, HWND parent, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list);

// Interface number index of the list; FALSE with ERROR_NO_MORE_ITEMS past
// the end.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, SP_DEVINFO_DATA* device, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data);

// The interface's device path, lower-case, in the form
// "\\?\usb#vid_XXXX&pid_XXXX#<port>#{a5dcbf10-6530-11d2-901f-00c04fb951ed}".
// *requiredSize (optional) receives the record size needed; with a null or
// too small record the call fails with ERROR_INSUFFICIENT_BUFFER.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO list, const SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* device);

// Where the USB device tree is read from; "/sys/bus/usb/devices" unless
// set (tests point it at a fake tree). Null restores the default.
void SetUsbDeviceRoot(const char* path);
