// The work area's gesture tests: a work area of 400 x 300 pixels on a real
// device (llvmpipe) with a real project model, driven by synthesised window
// messages at pixels that stand for content points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/ConvertInfoLayer.h"
#include "model/ConvertInfoSurface.h"
#include "model/History.h"
#include "platform/win32/Input.h"
#include "platform/win32/WindowMessages.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace workplace_input_test {

// The work area is 400 x 300 pixels right of the panels.
constexpr std::uint32_t kBackWidth = 382 + 400, kBackHeight = 300 + 24;

struct Pixel {
  int x, y;
};

// Every value a drag may change, to compare before and after an undo.
struct Placement {
  VlxVector3 position, scale, canvasPosition, canvasSize;
  float rotation, canvasRotation;
};

inline bool SameBits(const Placement& a, const Placement& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class WorkPlaceInputTest : public WorkPlaceTestBase {
 protected:
  void SetUp() override {
    MakeWorkPlace(kBackWidth, kBackHeight);
    ASSERT_NE(wp, nullptr);
    group = model_test::AddGroup(info());
  }
  ConvertInfo& info() { return host->model.info; }
  History& history() { return host->model.history; }
  float W() const { return static_cast<float>(host->model.info.GetPhotoWidthMm()); }
  float H() const { return static_cast<float>(host->model.info.GetPhotoHeightMm()); }

  ConvertInfo::Layer* AddLayer(VlxVector3 position, VlxVector3 scale, float rotation = 0.0f, int surfaces = 1) {
    ConvertInfo::Layer* layer = model_test::AddLayer(group);
    for (int i = 0; i < surfaces; ++i) {
      ConvertInfo::Surface* s = model_test::AddSurface(layer);
      s->Position = VlxVector3(0.5f, 0.5f, 0);
      s->Scale = VlxVector3(1, 1, 0);
    }
    layer->PixelWidth = 200;
    layer->PixelHeight = 100;
    layer->Position = position;
    layer->Scale = scale;
    layer->Rotation = rotation;
    return layer;
  }
  void Select(ConvertInfo::Layer* layer) { wp->SetLayerSelected(layer, 1); }
  void SelectSurface(ConvertInfo::Surface* s) {
    wp->SetSelectedSurface(s);
    host->model.app.workPlace.selectedSurface = s;
  }
  static Placement PlacementOf(const ConvertInfo::Layer* l, const ConvertInfo::Surface* s = nullptr) {
    if (!s) s = l->Surfaces->Next;
    return Placement{l->Position, l->Scale, s->CanvasPosition, s->CanvasSize, l->Rotation, s->CanvasRotation};
  }

  // Content point to the nearest client pixel, and a client pixel back to
  // the content point it stands for.
  Pixel PixelOf(VlxVector3 content) {
    VlxMatrix m;
    wp->GetViewProjection(&m);
    const VlxVector3 c = content * m;
    return Pixel{static_cast<int>(std::lround((c.x * 0.5f + 0.5f) * kBackWidth)),
                 static_cast<int>(std::lround((0.5f - c.y * 0.5f) * kBackHeight))};
  }
  VlxVector3 ContentOf(Pixel p) {
    VlxMatrix m;
    wp->GetViewProjection(&m);
    const VlxVector3 clip(static_cast<float>(p.x) / kBackWidth * 2 - 1, 1 - static_cast<float>(p.y) / kBackHeight * 2,
                          0);
    return clip * m.Inverse();
  }
  // A photo point given in fractions of the photo.
  VlxVector3 Photo(float fx, float fy) const { return VlxVector3(fx * W(), fy * H(), 0); }

  int Send(UINT message, Pixel p, WPARAM wParam = 0) {
    return wp->MsgProc(nullptr, message, wParam,
                       MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  }
  int Key(UINT message, UINT key) { return wp->MsgProc(nullptr, message, key, 0); }
  // Press at from, move in a few steps to to, release there.
  void Drag(Pixel from, Pixel to, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    Send(WM_MOUSEMOVE, from);
    Send(down, from);
    for (int i = 1; i <= 4; ++i)
      Send(WM_MOUSEMOVE, Pixel{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    Send(up, to);
  }

  // A pan from `from` to `to`: Space held with the left button (space 1),
  // else the middle button. Checks that Space shows the pan cursor.
  void Pan(int space, Pixel from, Pixel to) {
    if (!space) {
      Drag(from, to, WM_MBUTTONDOWN, WM_MBUTTONUP);
      return;
    }
    Key(WM_KEYDOWN, VK_SPACE);
    EXPECT_EQ(wp->GetCursorChoice(), WorkPlace::kCursorPan);
    Drag(from, to);
    Key(WM_KEYUP, VK_SPACE);
  }

  ConvertInfo::LayerGroup* group = nullptr;
};

}  // namespace workplace_input_test
