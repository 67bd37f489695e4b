// The built thumbnail server library, loaded in the test process as a file
// manager loads it. Header-only for the thumbnail tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/com/InProcServer.h"
#include "platform/com/ShellThumbnail.h"
#include "thumbnail/server/OVPThumb.h"

class LoadedServer : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_server.Load(OVPTHUMB_LIBRARY, &error)) << error;
    ASSERT_EQ(m_server.CanUnloadNow(), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(m_server.CanUnloadNow(), S_OK) << "a test left an object of the library alive";
  }

  ComPtr<IClassFactory> Factory() {
    ComPtr<IClassFactory> f;
    EXPECT_EQ(m_server.GetClassObject(CLSID_OVPThumb, IID_IClassFactory, f.Out()), S_OK);
    return f;
  }

  InProcServer m_server;
};
