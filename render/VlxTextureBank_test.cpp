/*
 * Tests the bank against a device-free video manager that counts loads per path and can be told to
 * fail a path a set number of times. The tests cover single loading per exact name, case-sensitive
 * lookup, retrying after a failed load, reference ownership across the bank's lifetime, and the
 * name-length and null-argument checks.
 */
#include "render/VlxTextureBank.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32/ResultCodes.h"
#include "render/VlxVideoManagerSoftwareNullRender.h"

namespace {

// Counts loads per path; paths in `failures` fail that many times first.
class CountingNullVideo : public VlxVideoManagerSoftwareNullRender {
 public:
  HRESULT CreateTextureFromFile(const char* path, _VlxTexture** out) override {
    // operator[] inserts 0 for a new path, so the first request counts as 1.
    ++loads[path];
    if (failures[path] > 0) {
      --failures[path];
      *out = nullptr;
      return HRESULT_FROM_WIN32(2);  // file not found
    }
    // Successful loads come from the device-free manager's own CreateTextureFromFile.
    return VlxVideoManagerSoftwareNullRender::CreateTextureFromFile(path, out);
  }
  std::map<std::string, int> loads;
  std::map<std::string, int> failures;
};

TEST(VlxTextureBank, SameNameLoadsOnceAndGivesTheSameTexture) {
  CountingNullVideo video;
  VlxTextureBank bank(&video);
  _VlxTexture* first = nullptr;
  _VlxTexture* second = nullptr;
  ASSERT_EQ(bank.GetTexture("wood.png", &first), 0);
  ASSERT_EQ(bank.GetTexture("wood.png", &second), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // The second request was answered from the list, so the loader ran once.
  EXPECT_EQ(video.loads["wood.png"], 1);
  // GetRefCount is 1 here because the bank holds the only reference.
  EXPECT_EQ(first->GetRefCount(), 1u);  // the bank's only; *out adds none
  ASSERT_NE(bank.Find("wood.png"), nullptr);
  EXPECT_EQ(bank.Find("wood.png")->texture, first);
}

TEST(VlxTextureBank, NamesDifferingInCaseAreDifferentTextures) {
  CountingNullVideo video;
  VlxTextureBank bank(&video);
  _VlxTexture* lower = nullptr;
  _VlxTexture* upper = nullptr;
  ASSERT_EQ(bank.GetTexture("stone.png", &lower), 0);
  ASSERT_EQ(bank.GetTexture("Stone.png", &upper), 0);
  EXPECT_NE(lower, upper);
  // Each spelling was loaded once, into its own entry.
  EXPECT_EQ(video.loads["stone.png"], 1);
  EXPECT_EQ(video.loads["Stone.png"], 1);
  // Find compares with strcmp, so an all-caps spelling matches neither entry.
  EXPECT_EQ(bank.Find("STONE.PNG"), nullptr);
}

TEST(VlxTextureBank, FailedLoadIsNotRememberedAndIsTriedAgain) {
  CountingNullVideo video;
  video.failures["late.png"] = 1;
  VlxTextureBank bank(&video);
  // The non-null value lets the test see that GetTexture clears *out even when the load fails.
  _VlxTexture* texture = reinterpret_cast<_VlxTexture*>(1);
  EXPECT_EQ(bank.GetTexture("late.png", &texture), HRESULT_FROM_WIN32(2));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(bank.Find("late.png"), nullptr);
  // The first failure used up the single programmed failure, so this second request loads.
  ASSERT_EQ(bank.GetTexture("late.png", &texture), 0);
  EXPECT_NE(texture, nullptr);
  // A count of 2 shows that the failed load left no entry behind.
  EXPECT_EQ(video.loads["late.png"], 2);
}

TEST(VlxTextureBank, KeepsItsReferenceUntilItDies) {
  CountingNullVideo video;
  _VlxTexture* kept = nullptr;
  {
    VlxTextureBank bank(&video);
    ASSERT_EQ(bank.GetTexture("a.png", &kept), 0);
    // The bank hands out no reference of its own, so a caller that keeps the texture past the bank
    // must add one.
    kept->AddRef();  // a caller that keeps it takes its own reference
    _VlxTexture* other = nullptr;
    ASSERT_EQ(bank.GetTexture("b.png", &other), 0);
    // Added textures are taken over; newest first.
    auto* added = new VlxTextureSoftwareNullRender();
    ASSERT_EQ(bank.Add("c.png", added), 0);
    ASSERT_EQ(bank.GetTexture("c.png", &other), 0);
    EXPECT_EQ(other, added);
    // A texture placed with Add is found by name and never goes to the loader.
    EXPECT_EQ(video.loads.count("c.png"), 0u);
    // Add accepts a null texture and still links an entry for the name.
    EXPECT_EQ(bank.Add("d.png", nullptr), 0);
    EXPECT_NE(bank.Find("d.png"), nullptr);
  }
  // The bank released its reference: ours is the last (ASan/LSan check the rest).
  EXPECT_EQ(kept->GetRefCount(), 1u);
  kept->Release();
}

TEST(VlxTextureBank, RefusesNamesThatDoNotFit) {
  CountingNullVideo video;
  VlxTextureBank bank(&video);
  // A name of 511 characters plus its terminator fills the 512-byte name exactly; one more
  // character is refused.
  const std::string longest(VlxTextureBankEntry::kNameSize - 1, 'x');
  const std::string tooLong(VlxTextureBankEntry::kNameSize, 'x');
  _VlxTexture* texture = nullptr;
  EXPECT_EQ(bank.GetTexture(longest.c_str(), &texture), 0);
  EXPECT_EQ(bank.GetTexture(tooLong.c_str(), &texture), E_INVALIDARG);
  EXPECT_EQ(texture, nullptr);
  // An oversized name is refused before any load is attempted.
  EXPECT_EQ(video.loads.count(tooLong), 0u);
  EXPECT_EQ(bank.GetTexture(nullptr, &texture), E_POINTER);
  // A null out pointer is checked first and returns E_POINTER.
  EXPECT_EQ(bank.GetTexture("a.png", nullptr), E_POINTER);
}

}  // namespace
