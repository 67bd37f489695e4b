// The update manager in the application's update-manager slot: handed its
// collaborators by Create, started with the managers, and ended before the
// managers it borrows are shut down.
#include <gtest/gtest.h>

#include <cstdio>

#include "framework/VlxFileManagerWINAPI.h"
#include "framework/VlxNetManager.h"
#include "framework/VlxStringTable.h"
#include "framework/VlxUpdateManager.h"
#include "appframe/VlxBaseApplication.h"

namespace {

class Product : public VlxUpdateManagerCallback {
 public:
  int GetUpdateFileName(char path[512], int) override {
    path[0] = '\0';
    return 0;
  }
  void GetProductInfo(char name[512], char version[512], char clientId[512]) override {
    std::snprintf(name, 512, "Orvalen");
    std::snprintf(version, 512, "3.6.1.1");
    clientId[0] = '\0';
  }
};

class SlotApplication : public VlxBaseApplication {
 public:
  SlotApplication() : VlxBaseApplication("Orvalen") {}
  HRESULT OnCreate() override {
    // Created: the slot's manager is running and can start its worker.
    auto* updates = dynamic_cast<VlxUpdateManager*>(GetUpdateManager());
    return updates ? updates->StartThread() : E_FAIL;
  }
};

TEST(VlxUpdateManagerSlot, TheApplicationStartsAndStopsItAsAManager) {
  VlxStringTable languages;
  languages.AddLanguage("English");
  ASSERT_EQ(languages.SelectLanguage("English"), 1);
  Product product;
  SlotApplication app;
  auto* files = new VlxFileManagerWINAPI();
  auto* net = new VlxNetManager("Orvalen");
  auto* updates = new VlxUpdateManager();
  updates->SetCallback(&product);
  app.SetFileManager(files);
  app.SetNetManager(net);
  app.SetUpdateManager(updates);  // the slot takes a VlxBaseManager
  EXPECT_EQ(updates->GetRefCount(), 2u);
  files->Release();
  net->Release();
  // Create hands the manager the net and file managers (Init fails
  // without the net manager) and runs OnCreate, which starts the worker.
  ASSERT_EQ(app.Create(), S_OK);
  ASSERT_EQ(app.ShutdownManagers(), S_OK);
  EXPECT_EQ(app.GetUpdateManager(), nullptr);
  EXPECT_EQ(app.GetFileManager(), nullptr);
  // The worker ended inside ShutdownManagers, before the file manager
  // went: nothing it held is used any more, and this last reference ends it.
  EXPECT_EQ(updates->GetRefCount(), 1u);
  EXPECT_NE(product.GetStatus(), VlxUpdateManagerCallback::kConnecting);
  updates->Release();
  // The skeleton keeps the net manager's slot to the end of the process;
  // the test gives that reference back itself.
  net->Release();
}

}  // namespace
