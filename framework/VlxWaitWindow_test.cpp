#include "framework/VlxWaitWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/Rect.h"
#include "platform/win32/Window.h"

namespace {

struct Ink {
  int count = 0, left = VlxWaitWindow::kWidth, right = -1, top = VlxWaitWindow::kHeight, bottom = -1;
};

// Pixels clearly darker than the background: the text's.
Ink FindInk(const std::vector<std::uint32_t>& pixels, int y0, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < VlxWaitWindow::kWidth; ++x)
      if ((pixels[std::size_t(y) * VlxWaitWindow::kWidth + x] & 0xFF) < 0x80) {
        ++ink.count;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

TEST(WaitWindow, TextIsCentredInItsBoxAndWrapsAtBlanks) {
  std::vector<std::uint32_t> pixels(std::size_t(VlxWaitWindow::kWidth) * VlxWaitWindow::kHeight, 0x123456);
  VlxWaitWindow::Compose(pixels.data(), "Please wait");
  EXPECT_EQ(pixels.front() & 0xFFFFFF, VlxWaitWindow::kBackground);
  EXPECT_EQ(pixels.back() & 0xFFFFFF, VlxWaitWindow::kBackground);
  const Ink one = FindInk(pixels, 0, VlxWaitWindow::kHeight);
  ASSERT_GT(one.count, 30);
  // Only inside the box, starting at its top, one line of about 13 pixels.
  EXPECT_GE(one.top, VlxWaitWindow::kTextTop);
  EXPECT_LE(one.top, VlxWaitWindow::kTextTop + 5);
  EXPECT_LE(one.bottom, VlxWaitWindow::kTextTop + 14);
  // Centred: the margins left and right differ by a pixel or two.
  EXPECT_NEAR(one.left, VlxWaitWindow::kWidth - 1 - one.right, 3);

  // A text wider than the window wraps onto further lines, each centred;
  // nothing spills out of the box.
  std::vector<std::uint32_t> wide(pixels.size());
  VlxWaitWindow::Compose(wide.data(),
                         "The report is being written and sent to the service; this can take a little while, "
                         "please wait until it is done and do not switch off the computer meanwhile");
  const Ink all = FindInk(wide, 0, VlxWaitWindow::kHeight);
  EXPECT_GT(all.bottom - all.top, 20) << "more than one line";
  EXPECT_GE(all.top, VlxWaitWindow::kTextTop);
  EXPECT_LT(all.bottom, VlxWaitWindow::kTextTop + VlxWaitWindow::kTextHeight);
  EXPECT_GE(all.left, 0);
  // A line feed breaks the line too.
  VlxWaitWindow::Compose(wide.data(), "First\nSecond");
  const Ink first = FindInk(wide, VlxWaitWindow::kTextTop, VlxWaitWindow::kTextTop + 13);
  const Ink second = FindInk(wide, VlxWaitWindow::kTextTop + 13, VlxWaitWindow::kTextTop + VlxWaitWindow::kTextHeight);
  EXPECT_GT(first.count, 10);
  EXPECT_GT(second.count, 10);
}

TEST(WaitWindow, StandsCentredOnTheScreenUntilDestroyed) {
  HWND window = nullptr;
  {
    VlxWaitWindow wait("Report", "Please wait");
    ASSERT_TRUE(wait.Exists());
    window = wait.GetWindow();
    EXPECT_TRUE(IsWindowVisible(window));
    RECT client{}, placed{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, VlxWaitWindow::kWidth);
    EXPECT_EQ(client.bottom - client.top, VlxWaitWindow::kHeight);
    ASSERT_TRUE(GetWindowRect(window, &placed));
    EXPECT_EQ(placed.left, (GetSystemMetrics(SM_CXSCREEN) - VlxWaitWindow::kWidth) / 2);
    EXPECT_EQ(placed.top, (GetSystemMetrics(SM_CYSCREEN) - VlxWaitWindow::kHeight) / 2);
    EXPECT_GT(FindInk(wait.GetPixels(), 0, VlxWaitWindow::kHeight).count, 30);
  }
  EXPECT_FALSE(IsWindow(window));
  // The class went with it: a second window can be made at once.
  VlxWaitWindow again("Report", "Again");
  EXPECT_TRUE(again.Exists());
}

}  // namespace
