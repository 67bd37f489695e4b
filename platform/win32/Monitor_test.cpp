/*
 * Checks with a single window that MonitorFromWindow, MonitorFromPoint and GetMonitorInfoA agree
 * on handles, and that bad record sizes and unknown handles are refused.
 */
#include "platform/win32/Monitor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/Window.h"

namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(Monitor, TheFirstDisplayIsThePrimaryMonitorOfAWindowOnIt) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "MonitorTest";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "MonitorTest", "", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONULL);
  EXPECT_EQ(m, reinterpret_cast<HMONITOR>(1));
  EXPECT_EQ(MonitorFromPoint(POINT{12, 12}, MONITOR_DEFAULTTONULL), m);
  // A point far left of every display matches none: DEFAULTTONULL gives null, while
  // DEFAULTTONEAREST picks the closest display, which here is the window's.
  EXPECT_EQ(MonitorFromPoint(POINT{-100000, 5}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{-100000, 5}, MONITOR_DEFAULTTONEAREST), m);

  MONITORINFOEXA info{};
  info.cbSize = 72;  // the extended record
  ASSERT_TRUE(GetMonitorInfoA(m, &info));
  RECT desktop;
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
  // The primary monitor's bounds are expected to equal the desktop window's rectangle.
  EXPECT_EQ(std::memcmp(&info.rcMonitor, &desktop, sizeof desktop), 0);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY1");
  EXPECT_GE(info.rcWork.right, info.rcWork.left);

  MONITORINFO bad{};
  bad.cbSize = 12;
  // 12 matches neither accepted size, so the call fails before the handle is looked at.
  EXPECT_FALSE(GetMonitorInfoA(m, &bad));
  MONITORINFO plain{};
  plain.cbSize = sizeof plain;
  EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(99), &plain));
  EXPECT_FALSE(GetMonitorInfoA(nullptr, &plain));
  DestroyWindow(h);
}

}  // namespace
