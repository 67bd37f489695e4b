// For the panel tests: a built GUI (blank texture) whose model records into
// a real undo history, as the application's model does.
#pragma once

#include <memory>

#include "model/ConvertInfoHost.h"
#include "model/History.h"
#include "render/VlxGUICheckBox.h"
#include "render/VlxGUIEditBox.h"
#include "ui/GUIDialogNewDesign.h"
#include "ui/GUITestSupport.h"

namespace gui_test {

// The model's owner: hands out the history and the GUI.
class PanelsModelOwner : public ConvertInfoApplication {
 public:
  History* GetHistory() override { return &history; }
  ConvertInfoGUI* GetGUI() override { return gui; }
  ConvertInfoWorkPlace* GetWorkPlace() override { return nullptr; }

  History history;
  ConvertInfoGUI* gui = nullptr;
};

class PanelsFixture : public GUIFixture {
 protected:
  void SetUp() override {
    MakeGUI(TextureSource::Blank);
    ASSERT_TRUE(gui);
    owner.gui = gui.get();
    app->model.Application = &owner;
    app->model.SetGUI(gui.get());
    ASSERT_EQ(gui->Init(), 0);
    // Init itself may record (the first panel opens): start every test from
    // an empty history.
    owner.history.Clear();
  }
  void TearDown() override {
    owner.history.Clear();
    GUIFixture::TearDown();
  }

  History& history() { return owner.history; }
  ConvertInfo& model() { return app->model; }

  template <class T>
  T* Control(VlxGUIDialog* dialog, int id, std::uint32_t type) {
    auto* c = static_cast<T*>(dialog->GetControlOfType(id, type));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
  }
  VlxGUICheckBox* Check(VlxGUIDialog* d, int id) { return Control<VlxGUICheckBox>(d, id, VLX_GUI_CHECKBOX); }
  VlxGUIEditBox* Edit(VlxGUIDialog* d, int id) { return Control<VlxGUIEditBox>(d, id, VLX_GUI_EDITBOX); }

  // What a user's click on a check box does: toggle and report.
  void Toggle(VlxGUICheckBox* box) { box->SetCheckedInternal(!box->checked, true); }
  // Types `text` into the box as a user would (one change event).
  void Type(VlxGUIEditBox* box, const char* text) {
    box->SetText(text);
    gui->OnControlEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, box->id, box);
  }

  PanelsModelOwner owner;
};

}  // namespace gui_test
