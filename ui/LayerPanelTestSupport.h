// For the layer panel's tests: a GUI built on a real device on llvmpipe
// over a real project model, undo history and work area, wired as the
// application wires them (the model records through the GUI and tells it
// of every structural change), with projects made of image files whose
// sub-layers carry small textures and names.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/ModelTestSupport.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIStatic.h"
#include "ui/GUI.h"
#include "ui/GUIApplication.h"
#include "ui/GUIDepthEditBox.h"
#include "ui/GUIImageButton.h"
#include "ui/GUILayerEnableCheckBox.h"
#include "ui/GUILayerHolders.h"
#include "ui/GUIPlusCheckBox.h"
#include "ui/GUIRadioButtonAutoDepth.h"
#include "ui/GUITestSupport.h"
#include "ui/MoveImageDialog.h"
#include "ui/ResizebleWindowManager.h"
#include "ui/workarea/WorkPlace.h"
#include "ui/workarea/WorkPlaceTestSupport.h"

namespace layer_panel_test {

class PanelApplication : public GUIApplication {
 public:
  PanelApplication(VlxBaseVideoManager* video, TestWorkPlaceHost* host) : m_video(video), m_host(host) {}
  int CreateEffect(const char* file, _VlxEffect** out, int) override {
    *out = render_test::LoadEffectAsset(m_video, file);
    return *out != nullptr;
  }
  int LoadEncryptedTexture(const char*, _VlxTexture** out) override {
    *out = nullptr;
    const std::string bytes = render_test::ReadEncipheredAsset(GUI::kTextureFile);
    if (bytes.empty()) return m_video->CreateTexture(256, 512, 1, VLX_FMT_A8R8G8B8, out, 0) == 0 && *out;
    return m_video->CreateTextureFromFileInMemoryEx(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 1,
                                                    0, VLX_FMT_A8R8G8B8, out) == 0 &&
           *out;
  }
  ConvertInfo* GetConvertInfo() override { return &m_host->model.info; }
  int GetUseSeparateDPI() override { return 0; }
  int GetAnagliphType() override { return 0; }
  void RequestQuit() override {}
  WorkPlace* GetGUIWorkPlace() override { return workPlace; }
  int AddImageFiles(const AddFilesTarget& target) override {
    addTargets.push_back(target);
    return 1;
  }
  int IsCtrlPressed() const override { return ctrl; }
  void SetCtrlPressed(int pressed) override {
    ctrl = pressed;
    ctrlLog.push_back(pressed);
  }

  // The depth set-up type lives in the project, as the application keeps it.
  void SetDepthSetupType(std::uint32_t type) override { m_host->model.info.DepthSetupType = type; }
  std::uint32_t GetDepthSetupType() const override { return m_host->model.info.DepthSetupType; }

  WorkPlace* workPlace = nullptr;
  std::vector<AddFilesTarget> addTargets;  // what the add commands were asked for
  int ctrl = 0;
  std::vector<int> ctrlLog;

 private:
  VlxBaseVideoManager* m_video;
  TestWorkPlaceHost* m_host;
};

class LayerPanelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    video = render_test::MakeVideo(1280, 1024);
    ASSERT_NE(video, nullptr);
    host = std::make_unique<TestWorkPlaceHost>(video);
    workPlace = std::make_unique<WorkPlace>(host.get(), video);
    app = std::make_unique<PanelApplication>(video, host.get());
    app->workPlace = workPlace.get();
    gui = std::make_unique<GUI>(app.get(), video, nullptr);
    ASSERT_EQ(gui->Init(), 0);
    // Init opened the parameters panel as a step; the tests count from an
    // empty history.
    history().Clear();
    host->model.app.gui = gui.get();
    model().SetGUI(gui.get());
    // The images panel open, its lists placed by the frame work.
    gui->GetMainPanelManager()->Toggle(gui->imagesPanel, 1);
    gui->GetMainPanelManager()->Update(-1.0f);
    for (MoveImageDialog* list : {gui->layerList, gui->surfaceList}) list->visible = true;
    gui->OnFrameRender();
  }
  void TearDown() override {
    history().Clear();
    gui.reset();
    workPlace.reset();
    for (_VlxTexture* t : textures) t->Release();
    host.reset();
    if (video) {
      video->Shutdown();
      video->Release();
    }
  }

  ConvertInfo& model() { return host->model.info; }
  History& history() { return host->model.history; }

  // A sub-layer named `name` of w x h with a texture of one colour.
  ConvertInfo::Sublayer* Image(const char* name, int w = 8, int h = 6, std::uint32_t argb = 0xFF3080C0) {
    ConvertInfo::Sublayer* image = model_test::AddImage(model(), w, h);
    std::snprintf(image->Name, sizeof image->Name, "%s", name);
    image->Texture = host->MakeSolidTexture(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), argb);
    if (image->Texture) image->Texture->AddRef(), textures.push_back(image->Texture);
    return image;
  }
  // Groups of layers of surfaces (as model_test::BuildTree), every surface
  // showing an image of its own named "gG lL sS", announced to the GUI as
  // an opened project is.
  std::vector<ConvertInfo::Layer*> Project(const std::vector<std::vector<int>>& shape) {
    std::vector<ConvertInfo::Layer*> layers = model_test::BuildTree(model(), shape);
    int g = 0;
    for (ConvertInfo::LayerGroup* group : model_test::ListOf(model().LayerGroups)) {
      int l = 0;
      for (ConvertInfo::Layer* layer : model_test::ListOf(group->Layers)) {
        int s = 0;
        for (ConvertInfo::Surface* surface : model_test::ListOf(layer->Surfaces)) {
          char name[64];
          std::snprintf(name, sizeof name, "g%d l%d s%d", g, l, s++);
          surface->Image = Image(name);
        }
        ++l;
      }
      ++g;
    }
    gui->RebuildAfterProjectLoad();
    return layers;
  }

  GUIImageButton* Thumb(ConvertInfo::LayerGroup* g, ConvertInfo::Layer* l, ConvertInfo::Surface* s) {
    GUI::ImageButtonsHolder* h = gui->FindImageButton(g, l, s);
    return h ? h->button : nullptr;
  }
  // Clicks a thumbnail as a user does: press and release inside it.
  void Click(GUIImageButton* b, bool ctrl = false) {
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->GetVisible());
    app->ctrl = ctrl;
    const POINT p = Centre(b);
    Mouse(WM_LBUTTONDOWN, p);
    Mouse(WM_LBUTTONUP, p);
    app->ctrl = 0;
  }
  // Window coordinates of a control's centre.
  POINT Centre(VlxGUIControl* c) {
    VlxGUIDialog* d = c->dialog;
    return {d->x + c->x + c->width / 2 - d->GetHorizontalScroll(), d->y + c->y + c->height / 2 - d->GetVerticalScroll()};
  }
  int Mouse(UINT message, POINT p, WPARAM w = 0) {
    return gui->MsgProc(nullptr, message, w, static_cast<LPARAM>(MAKELONG(p.x, p.y)));
  }
  // Drags a thumbnail from its centre to the point (window coordinates)
  // in three moves.
  void Drag(GUIImageButton* b, POINT to) {
    ASSERT_NE(b, nullptr);
    const POINT from = Centre(b);
    Mouse(WM_LBUTTONDOWN, from, 1);
    for (int i = 1; i <= 3; ++i)
      Mouse(WM_MOUSEMOVE, {from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3}, 1);
    Mouse(WM_LBUTTONUP, to);
  }
  // The window point of row `row` of the layer list at its top edge (a
  // drop there goes before the item of that row).
  POINT RowEdge(int row) { return {gui->layerList->x + 60, gui->layerList->y + 50 * row + 5}; }
  POINT ColumnEdge(int column) { return {gui->surfaceList->x + 40 * column + 5, gui->surfaceList->y + 25}; }

  // The project's order as text: groups in brackets, layers by the name
  // of their first image, e.g. "[g0 l0 s0|g0 l1 s0][g1 l0 s0]".
  std::string Order() {
    std::string out;
    for (ConvertInfo::LayerGroup* g : model_test::ListOf(model().LayerGroups)) {
      out += "[";
      bool first = true;
      for (ConvertInfo::Layer* l : model_test::ListOf(g->Layers)) {
        if (!first) out += "|";
        first = false;
        out += l->Surfaces->Next && l->Surfaces->Next->Image ? l->Surfaces->Next->Image->Name : "?";
      }
      out += "]";
    }
    return out;
  }
  std::string SurfaceOrder(ConvertInfo::Layer* layer) {
    std::string out;
    for (ConvertInfo::Surface* s : model_test::ListOf(layer->Surfaces)) out += std::string(s->Image->Name) + ";";
    return out;
  }

  // What the panel shows of each item of the project, keyed by the item:
  // the state a full rebuild from the model must give as well.
  std::map<const void*, std::string> Snapshot(GUI* of = nullptr, bool withChecks = true) {
    GUI* gui = of ? of : this->gui.get();
    std::map<const void*, std::string> out;
    auto thumb = [&](const void* item, GUI::ImageButtonsHolder* h) {
      std::ostringstream s;
      if (!h) {
        s << "no thumbnail";
      } else {
        const GUIImageButton* b = h->button;
        s << "thumb v" << b->visible;
        if (withChecks) s << " c" << b->checked;
        if (b->visible) s << " @" << b->x << "," << b->y << " i" << b->index << " dlg" << (b->dialog == gui->surfaceList);
        s << " picture" << (h->element.textureIndex != 0) << " rect" << h->element.textureRect.right;
      }
      out[item] += s.str();
    };
    for (ConvertInfo::LayerGroup* g : model_test::ListOf(model().LayerGroups)) {
      thumb(g, gui->FindImageButton(g, nullptr, nullptr));
      GUI::PlusButtonsHolder* plus = gui->FindPlusButton(g);
      if (!plus)
        out[g] += " no plus";
      else if (plus->button->visible)
        out[g] += " plus @" + std::to_string(plus->button->y) + " c" + std::to_string(plus->button->checked);
      for (ConvertInfo::Layer* l : model_test::ListOf(g->Layers)) {
        thumb(l, gui->FindImageButton(nullptr, l, nullptr));
        if (GUI::DepthEditBoxHolder* set = gui->FindLayerControls(l)) {
          std::ostringstream s;
          s << " depth v" << set->depthBox->visible << " e" << set->depthBox->enabled << " '"
            << set->depthBox->GetText() << "' radio v" << set->radio->visible << " c" << set->radio->checked
            << " enable v" << set->enableBox->visible << " c" << set->enableBox->checked << " label v"
            << set->nameLabel->visible << " '" << (set->nameLabel->text ? set->nameLabel->text : "") << "'";
          out[l] += s.str();
        } else {
          out[l] += " no controls";
        }
        for (ConvertInfo::Surface* s : model_test::ListOf(l->Surfaces)) thumb(s, gui->FindImageButton(nullptr, nullptr, s));
      }
    }
    out[nullptr] = "rows " + std::to_string(gui->layerRowCount) + " strip " +
                   std::to_string(gui->visibleSurfaceCount);
    return out;
  }

  // The panel a GUI made now from the project alone shows (selection
  // checks left out): what every notification path must end in.
  std::map<const void*, std::string> RebuiltSnapshot() {
    auto fresh = std::make_unique<GUI>(app.get(), video, nullptr);
    // Init opens the parameters panel through the dispatcher; steps of this
    // short-lived GUI must not stay in the shared history.
    fresh->SetRecording(0);
    EXPECT_EQ(fresh->Init(), 0);
    fresh->RebuildAfterProjectLoad();
    auto snapshot = Snapshot(fresh.get(), false);
    auto& callbacks = model().Callbacks;
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), fresh.get()), callbacks.end());
    return snapshot;
  }

  gui_test::TestStrings strings;
  VlxVideoManagerDirectGraphics* video = nullptr;
  std::unique_ptr<TestWorkPlaceHost> host;
  std::unique_ptr<WorkPlace> workPlace;
  std::unique_ptr<PanelApplication> app;
  std::unique_ptr<GUI> gui;
  std::vector<_VlxTexture*> textures;
};

}  // namespace layer_panel_test
