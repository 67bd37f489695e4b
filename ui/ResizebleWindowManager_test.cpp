// The panel manager stepped frame by frame: weights glide towards their
// targets, exclusive panels share what the free elements leave, and a free
// menu that opens pushes the panel below it down by exactly its height.
#include "ui/ResizebleWindowManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIStaticColor.h"

namespace {

using E = ResizebleWindowManager::RWM_Element;

struct Stack : ::testing::Test {
  Stack() {
    owner.height = 500;
    header.height = 28;
    menu.height = 93;
    menu.width = 370;
    for (VlxGUIDialog* d : {&menu, &panelA, &panelB}) d->width = 370;
    panelA.height = 200;
    panelB.height = 50;
  }
  // header control, free menu (with its box), panel A, panel B.
  std::unique_ptr<ResizebleWindowManager> Make(int total = -1) {
    auto m = std::make_unique<ResizebleWindowManager>(&owner, total);
    m->AddElement(E::ForControl(&header));
    m->AddElement(E::ForDialog(&menu, 0, &box));
    m->AddElement(E::ForDialog(&panelA, 1));
    m->AddElement(E::ForDialog(&panelB, 1));
    return m;
  }

  VlxGUIDialog owner, menu, panelA, panelB;
  VlxGUIStaticColor header{nullptr};
  VlxGUICheckBox box{nullptr};
};

TEST_F(Stack, StartPlacesTheCurrentPanelAtItsFullShareAtOnce) {
  auto m = Make();
  m->Toggle(&panelA, 0);
  m->Start();
  EXPECT_EQ(header.y, 0);
  EXPECT_EQ(menu.height, 0);  // closed
  EXPECT_EQ(panelA.y, 28);
  EXPECT_EQ(panelA.height, 500 - 28);
  EXPECT_EQ(panelB.height, 0);
  EXPECT_EQ(panelB.y, 500);
  // A second Start and an Update of 0 seconds change nothing.
  panelA.height = 1;
  m->Start();
  EXPECT_EQ(panelA.height, 1);
  m->Update(0.0f);
  EXPECT_EQ(panelA.height, 472);
  EXPECT_FLOAT_EQ(m->GetWeight(2), 1.0f);
}

TEST_F(Stack, SwitchingPanelsGlidesAndTheTwoAlwaysShareTheSpace) {
  auto m = Make();
  m->Toggle(&panelA, 0);
  m->Start();
  m->Toggle(&panelB, 0);
  EXPECT_EQ(m->GetCurrent(), &panelB);
  float expectedB = 0.0f;
  int previousB = 0;
  for (int frame = 0; frame < 20; ++frame) {
    m->Update(0.05f);
    const float k = std::pow(0.001f, 0.05f);
    expectedB = (1.0f - k) * 1.0f + k * expectedB;
    EXPECT_NEAR(m->GetWeight(3), expectedB, 1e-5f);
    EXPECT_NEAR(m->GetWeight(2), 1.0f - expectedB, 1e-5f);
    // Heights follow the weights and add up to the space left (up to the
    // truncation of each).
    EXPECT_GE(panelB.height, previousB);
    EXPECT_LE(472 - (panelA.height + panelB.height), 1);
    EXPECT_EQ(panelB.y, panelA.y + panelA.height);
    previousB = panelB.height;
  }
  // About 29 % of the way after the first 50 ms frame, nearly there after
  // a second.
  EXPECT_GT(panelB.height, 465);
}

TEST_F(Stack, AnOpeningMenuPushesThePanelBelowByItsHeight) {
  auto m = Make();
  m->Toggle(&panelA, 0);
  m->Start();
  m->Toggle(&menu, 0);
  EXPECT_TRUE(m->IsOpen(&menu));
  int lastMenu = 0;
  for (int frame = 0; frame < 40; ++frame) {
    m->Update(0.05f);
    EXPECT_GE(menu.height, lastMenu);
    lastMenu = menu.height;
    EXPECT_EQ(panelA.y, 28 + menu.height);
    EXPECT_EQ(panelA.height, 472 - menu.height);
  }
  EXPECT_EQ(menu.height, 92);  // 93 x a weight just short of 1, truncated
  m->Update(-1.0f);
  EXPECT_EQ(menu.height, 93);
  // Closing it glides back to 0.
  m->Toggle(&menu, 0);
  m->Update(0.05f);
  EXPECT_LT(menu.height, 93);
  EXPECT_GT(menu.height, 0);
}

TEST_F(Stack, ToggleOnlyTouchesWhatItShould) {
  auto m = Make();
  m->Toggle(&panelA, 0);
  m->Start();
  VlxGUIDialog stranger;
  m->Toggle(&stranger, 0);
  EXPECT_EQ(m->GetCurrent(), &panelA);
  EXPECT_EQ(m->IsOpen(&stranger), 0);
  // The current panel stays current when toggled again.
  m->Toggle(&panelA, 0);
  EXPECT_EQ(m->GetCurrent(), &panelA);
  EXPECT_EQ(m->IsOpen(&panelA), 1);
  // Notify shows the open state in the header box, not as a user action.
  m->Toggle(&menu, 1);
  EXPECT_TRUE(box.GetChecked());
  m->Toggle(&menu, 1);
  EXPECT_FALSE(box.GetChecked());
  float weights[4];
  m->GetWeights(weights);
  EXPECT_EQ(weights[0], 1.0f);
  EXPECT_EQ(weights[1], 0.0f);
  EXPECT_EQ(weights[2], 1.0f);
  EXPECT_EQ(weights[3], 0.0f);
}

TEST_F(Stack, AFixedTotalHeightSizesTheOpenPanelWhateverItsOwnSize) {
  auto m = std::make_unique<ResizebleWindowManager>(&owner, 230);
  m->AddElement(E::ForDialog(&panelA, 1));
  m->AddElement(E::ForDialog(&panelB, 1));
  m->SetOrigin(0, 245);
  m->Toggle(&panelB, 0);
  m->Start();
  EXPECT_EQ(m->GetHeight(), 230);
  EXPECT_EQ(panelB.height, 230);
  EXPECT_EQ(panelB.y, 245);
  EXPECT_EQ(panelA.height, 0);
}

TEST_F(Stack, FreeElementsTallerThanTheTotalLeaveThePanelsNothing) {
  auto m = Make(50);
  m->Toggle(&menu, 0);
  m->Toggle(&panelA, 0);
  m->Start();
  EXPECT_EQ(menu.height, 93);
  EXPECT_EQ(panelA.height, 0);
}

}  // namespace
