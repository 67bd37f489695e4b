// The GUI's undo elements put their control back and replay the edit
// through the dispatcher without recording the replay.
#include <gtest/gtest.h>

#include "ui/GUIPanelsTestSupport.h"
#include "ui/history/HistoryElementCheckBox.h"
#include "ui/history/HistoryElementEditBox.h"

namespace {

using gui_test::PanelsFixture;

// The fixture supplies the GUI, its model and history, and the Check, Edit and Toggle helpers.
class HistoryElementGUITest : public PanelsFixture {};

TEST_F(HistoryElementGUITest, CheckBoxUndoRedoRestoresBoxAndModelWithoutRecording) {
  // Check box 41 of the parameters panel is bound to the model's LockWidth, which starts at 1.
  VlxGUICheckBox* box = Check(gui->parametersPanel, 41);
  ASSERT_TRUE(box);
  ASSERT_EQ(model().LockWidth, 1u);
  // Checked first, so the toggle goes from checked to unchecked and records one element.
  box->checked = true;
  Toggle(box);  // the user unlocks the width
  ASSERT_EQ(model().LockWidth, 0u);
  ASSERT_EQ(history().GetCount(), 1u);

  // The replay runs with recording off: the count stays 1 and recording is on again afterwards.
  ASSERT_EQ(history().Undo(), 1);
  EXPECT_TRUE(box->checked);
  EXPECT_EQ(model().LockWidth, 1u);
  EXPECT_EQ(history().GetCount(), 1u) << "the replay recorded itself";
  EXPECT_EQ(gui->IsRecording(), 1);

  ASSERT_EQ(history().Redo(), 1);
  EXPECT_FALSE(box->checked);
  EXPECT_EQ(model().LockWidth, 0u);
  EXPECT_EQ(history().GetCount(), 1u);
  EXPECT_EQ(gui->IsRecording(), 1);
}

// An element whose control is gone does nothing.
class MissingBox : public HistoryElementCheckBoxBase {
 public:
  using HistoryElementCheckBoxBase::HistoryElementCheckBoxBase;
  // Null sends both elements to RestoreWithoutControl, whose base versions do nothing.
  VlxGUICheckBox* GetControl() override { return nullptr; }
};
class MissingEdit : public HistoryElementEditBoxBase {
 public:
  using HistoryElementEditBoxBase::HistoryElementEditBoxBase;
  VlxGUIEditBox* GetControl() override { return nullptr; }
};

TEST_F(HistoryElementGUITest, ElementsWithoutControlChangeNothing) {
  MissingBox box(gui.get(), 0, 1);
  MissingEdit edit(gui.get(), "1", "2");
  const std::uint32_t lock = model().LockWidth;
  box.Undo();
  box.Redo();
  edit.Undo();
  edit.Redo();
  EXPECT_EQ(model().LockWidth, lock);
  EXPECT_EQ(gui->IsRecording(), 1);
  EXPECT_EQ(history().GetCount(), 0u);
}

TEST_F(HistoryElementGUITest, EditBoxElementPutsTextBackAndKeepsLongTextsCut) {
  VlxGUIEditBox* box = Edit(gui->parametersPanel, 47);
  ASSERT_TRUE(box);
  // 600 one-byte characters are cut to 511, leaving the terminator room in the 512-byte buffer.
  std::string longText(600, '7');
  HistoryElementEditBox element(gui.get(), "12", longText.c_str(), box);
  EXPECT_EQ(std::string(element.GetNewText()).size(), 511u);
  // Called directly, not through the history, so nothing is recorded and the count stays 0.
  element.Undo();
  EXPECT_STREQ(box->GetText(), "12");
  EXPECT_EQ(box->selectionStart, box->caretPosition) << "the restored text must not be selected";
  element.Redo();
  EXPECT_EQ(std::string(box->GetText()), longText.substr(0, 511));
  EXPECT_EQ(gui->IsRecording(), 1);
  EXPECT_EQ(history().GetCount(), 0u);
}

}  // namespace
