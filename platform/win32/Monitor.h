// Monitors: the desktop's displays. HMONITOR of display i (SDL's display
// index) is i + 1, the value the Direct3D stand-in reports for adapter i.
#pragma once

#include "platform/win32/BaseTypes.h"

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
constexpr int CCHDEVICENAME = 32;

struct MONITORINFO {
  DWORD cbSize;  // sizeof(MONITORINFO) or sizeof(MONITORINFOEXA)
  RECT rcMonitor;
  RECT rcWork;  // without panels and docks
  DWORD dwFlags;
};

struct MONITORINFOEXA : MONITORINFO {
  char szDevice[CCHDEVICENAME];
};

// The monitor that holds most of the window (flags: which monitor to give
// when none does; MONITOR_DEFAULTTONULL gives null).
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// Fills the record (cbSize 40, or 72 for MONITORINFOEXA, whose device name
// is "\\\\.\\DISPLAY<n>" counting from 1). FALSE for another size or an
// unknown monitor.
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
