/*
 * Builds bitmap resources in a temporary folder, loads them as icons and checks their size,
 * caching and failures. It then checks that a window of a class with an icon reports that icon,
 * and a window of a class without one reports none.
 */
#include "platform/win32/Icon.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/win32/Resource.h"
#include "platform/win32/Window.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(Icon, TheIconResourceIsTheBitmapBesideTheProgramAndItsWindowsShowIt) {
  TempDir dir;
  // A half-transparent 32-bit bitmap with its alpha mask, as ImageMagick
  // writes it.
  ASSERT_EQ(RunProgram({"convert", "-size", "48x32", "xc:rgba(200,30,20,0.5)", "-define", "bmp:format=bmp4",
                        "BMP:" + dir.File("106.bmp")})
                .status,
            0);
  // A file with the right name but unreadable content, so the failure comes from SDL_LoadBMP and
  // not from finding the file.
  std::ofstream(dir.File("107.bmp")) << "not a bitmap";
  SetResourceFolder(dir.Path().c_str());
  const HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
  const HICON icon = LoadIconA(program, MAKEINTRESOURCE(106));
  // The folder is reset here, so the second load of 106 below can succeed only through the cache.
  SetResourceFolder(nullptr);
  ASSERT_NE(icon, nullptr);
  int w = 0, h = 0;
  ASSERT_TRUE(GetIconSize(icon, &w, &h));
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCE(106)), icon) << "made once";
  SetResourceFolder(dir.Path().c_str());
  EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCE(107)), nullptr);
  // No 108.bmp exists, so this fails at finding the file.
  EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCE(108)), nullptr);
  SetResourceFolder(nullptr);
  EXPECT_FALSE(GetIconSize(nullptr, &w, &h));

  // A window of a class with the icon shows it; one without shows none.
  WNDCLASSA withIcon{};
  withIcon.lpfnWndProc = PlainProc;
  withIcon.lpszClassName = "IconTestWith";
  withIcon.hIcon = icon;
  ASSERT_NE(RegisterClassA(&withIcon), 0);
  WNDCLASSA without = withIcon;
  without.lpszClassName = "IconTestWithout";
  without.hIcon = nullptr;
  ASSERT_NE(RegisterClassA(&without), 0);
  HWND a = CreateWindowExA(0, "IconTestWith", "", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
  HWND b = CreateWindowExA(0, "IconTestWithout", "", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetWindowIcon(a), icon);
  EXPECT_EQ(GetWindowIcon(b), nullptr);
  DestroyWindow(a);
  DestroyWindow(b);
  // Once destroyed, a window has no record left.
  EXPECT_EQ(GetWindowIcon(a), nullptr);
}

}  // namespace
