/*
 * Exercises allocating, zero-filling, lock counting and freeing of blocks, and the refusal of
 * null, foreign and oversized requests.
 */
#include "platform/win32/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/OsError.h"

namespace {

TEST(GlobalMemory, BlocksKeepSizeContentsAndLockCount) {
  // GHND includes GMEM_ZEROINIT, so the bytes start at zero.
  HGLOBAL m = GlobalAlloc(GHND, 100);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GlobalSize(m), 100u);
  auto* p = static_cast<unsigned char*>(GlobalLock(m));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0) << "zero-initialised";
  std::memset(p, 0xAB, 100);
  EXPECT_EQ(GlobalLock(m), p) << "the block never moves";
  // Two GlobalLock calls came before this, so one lock remains.
  EXPECT_TRUE(GlobalUnlock(m)) << "one lock remains";
  EXPECT_FALSE(GlobalUnlock(m));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "unlocked, not an error";
  EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(m))[99], 0xAB);
  GlobalUnlock(m);
  EXPECT_EQ(GlobalFree(m), nullptr);

  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(GlobalMemory, RefusesWhatIsNotABlock) {
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  alignas(16) unsigned char foreign[64] = {};
  // An all-zero buffer lacks the tag, so it is not taken for a block.
  EXPECT_EQ(GlobalLock(foreign), nullptr);
  EXPECT_EQ(GlobalFree(foreign), static_cast<HGLOBAL>(foreign));
  // SIZE_MAX plus the header overflows, so the request is refused before malloc.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(-1)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
