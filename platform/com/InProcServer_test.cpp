/*
 * Checks that Load refuses a missing file, a bare name and a library without the exports, and that
 * an unloaded server answers E_UNEXPECTED.
 */
#include "platform/com/InProcServer.h"

#include <gtest/gtest.h>

TEST(InProcServer, RefusesWhatIsNoServer) {
  InProcServer server;
  std::string error;
  EXPECT_FALSE(server.Load("/nonexistent/libnothing.so", &error));
  EXPECT_FALSE(error.empty());
  // A real shared library without the four exports.
  EXPECT_FALSE(server.Load("libm.so.6", &error)) << "no '/': not searched for on the loader's path";
  EXPECT_FALSE(server.Load("/lib/x86_64-linux-gnu/libm.so.6", &error));
  // Only the first missing export in lookup order is named.
  EXPECT_EQ(error, "no export DllGetClassObject");
  // A non-null starting value shows that GetClassObject clears *out.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(server.GetClassObject(IID_IUnknown, IID_IUnknown, &out), E_UNEXPECTED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(server.CanUnloadNow(), E_UNEXPECTED);
  EXPECT_EQ(server.RegisterServer(), E_UNEXPECTED);
  EXPECT_EQ(server.UnregisterServer(), E_UNEXPECTED);
}
