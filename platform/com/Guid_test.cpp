/*
 * Checks that GuidToString writes the lower-case registry form and that the interface ids of
 * Unknown.h and ShellThumbnail.h all differ.
 */
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

#include "platform/com/ShellThumbnail.h"

TEST(Guid, RegistryFormIsLowerCase) {
  const CLSID clsid = {0x5D3C8A41, 0x7E92, 0x4B06, {0xA1, 0xF4, 0xC9, 0x3B, 0x27, 0xE6, 0xD0, 0x58}};
  EXPECT_EQ(GuidToString(clsid), "{5d3c8a41-7e92-4b06-a1f4-c93b27e6d058}");
  const GUID zero{};
  EXPECT_EQ(GuidToString(zero), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, InterfaceIdsAreDistinct) {
  const IID* ids[] = {&IID_IUnknown, &IID_IClassFactory, &IID_IExtractImage, &IID_IPersistFile,
                      &IID_IRunnableTask};
  // Each pair compares identity with contents, so two different entries holding equal values fail,
  // and the message names the id.
  for (const IID* a : ids)
    for (const IID* b : ids) EXPECT_EQ(a == b, IsEqualGUID(*a, *b)) << GuidToString(*a);
}
