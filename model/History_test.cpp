/*
 * Drives History with LoggingElement doubles that write their undo, redo and deletion to a shared
 * log, so each test checks the exact order in which steps run and are freed. The tests follow
 * count and position through undos, dropped redo tails, removal and Clear, and they follow
 * IsModified against the state marked by ClearModified.
 */
#include "model/History.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/VlxVector3.h"
#include "model/HistoryElementNumber.h"

namespace {

// An element that logs its calls as "<name>.undo", "<name>.redo" and
// "<name>.deleted".
class LoggingElement : public HistoryElement {
 public:
  // changesProject is what ChangesProject reports: the default 1 makes a project edit, and 0 makes
  // a view change that IsModified ignores.
  LoggingElement(std::vector<std::string>* log, std::string name, std::int32_t changesProject = 1)
      : m_log(log), m_name(std::move(name)), m_changes(changesProject) {}
  ~LoggingElement() override { m_log->push_back(m_name + ".deleted"); }
  void Undo() override { m_log->push_back(m_name + ".undo"); }
  void Redo() override { m_log->push_back(m_name + ".redo"); }
  std::int32_t ChangesProject() override { return m_changes; }

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  std::int32_t m_changes;
};

class HistoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<HistoryElement> Element(const std::string& name, std::int32_t changes = 1) {
    return std::make_unique<LoggingElement>(&log, name, changes);
  }
  // Records a project edit as a step of its own, already made.
  void Edit(const std::string& name) { history.AddElement(Element(name), 0); }
  void Select(const std::string& name) { history.AddElement(Element(name, 0), 0); }

  // history is declared after log, so it is destroyed first, and the elements it still holds can
  // log their deletion into a live vector.
  std::vector<std::string> log;
  History history;
};

using Log = std::vector<std::string>;

// On an empty history both calls return 0. After one edit the position is 1, so only Undo has
// work; it returns 1 and moves back to 0.
TEST_F(HistoryTest, UndoAndRedoAtTheEndsChangeNothing) {
  EXPECT_EQ(history.Undo(), 0);
  EXPECT_EQ(history.Redo(), 0);
  Edit("a");
  EXPECT_EQ(history.Redo(), 0);
  EXPECT_EQ(history.Undo(), 1);
  EXPECT_EQ(history.Undo(), 0);
  EXPECT_EQ(history.GetPosition(), 0u);
  EXPECT_EQ(log, (Log{"a.undo"}));
}

// Only the element added with 1 is redone, but each call makes a step of its own, which gives
// count 2 and position 2.
TEST_F(HistoryTest, AddElementAppliesOnlyWhenAsked) {
  history.AddElement(Element("made"), 0);
  history.AddElement(Element("applied"), 1);
  EXPECT_EQ(log, (Log{"applied.redo"}));
  EXPECT_EQ(history.GetCount(), 2u);
  EXPECT_EQ(history.GetPosition(), 2u);
}

// Two undos leave the position at 1 with b and c in the redo tail. Recording d deletes them oldest
// first, which leaves a and d.
TEST_F(HistoryTest, RecordingAfterUndosDropsTheUndoneSteps) {
  Edit("a");
  Edit("b");
  Edit("c");
  history.Undo();
  history.Undo();
  log.clear();
  Edit("d");
  EXPECT_EQ(log, (Log{"b.deleted", "c.deleted"}));
  EXPECT_EQ(history.GetCount(), 2u);
  EXPECT_EQ(history.GetPosition(), 2u);
  log.clear();
  history.Undo();
  history.Undo();
  EXPECT_EQ(log, (Log{"d.undo", "a.undo"}));
}

// The first pass runs the group and the second only records it; both advance the position by one.
// The final Undo reverses the unrun group.
TEST_F(HistoryTest, AddGroupAppliesFirstToLastAndAdvancesByOne) {
  for (int apply : {1, 0}) {
    log.clear();
    auto group = std::make_unique<HistoryGroup>();
    group->Append(Element("x"));
    group->Append(Element("y"));
    const std::uint32_t before = history.GetPosition();
    history.AddGroup(std::move(group), apply);
    EXPECT_EQ(history.GetPosition(), before + 1);
    EXPECT_EQ(log, (apply ? Log{"x.redo", "y.redo"} : Log{}));
  }
  log.clear();
  history.Undo();
  EXPECT_EQ(log, (Log{"y.undo", "x.undo"}));
}

// Prepending B and appending C make the step B, A, C, which Undo runs backwards and Redo forwards.
TEST_F(HistoryTest, PrependedElementsAreUndoneAfterTheActionAndRedoneBefore) {
  Edit("A");
  history.PrependToLastGroup(Element("B"));
  history.AppendToLastGroup(Element("C"));
  log.clear();
  history.Undo();
  history.Redo();
  EXPECT_EQ(log, (Log{"C.undo", "A.undo", "B.undo", "B.redo", "A.redo", "C.redo"}));
}

// With the position at 1, the step that grows is group 0, not b beyond the position: group 0
// becomes front, a, end.
TEST_F(HistoryTest, AddingToTheNewestStepGoesToTheCurrentStepNotTheRedoTail) {
  Edit("a");
  Edit("b");
  history.Undo();  // b is in the redo tail
  history.PrependToLastGroup(Element("front"));
  history.AppendToLastGroup(Element("end"));
  EXPECT_EQ(history.GetCount(), 2u);
  EXPECT_EQ(history.GetPosition(), 1u);
  EXPECT_EQ(history.GetGroup(0)->GetCount(), 3u);
  EXPECT_EQ(history.GetGroup(1)->GetCount(), 1u);
  log.clear();
  history.Redo();
  history.Undo();
  history.Undo();
  EXPECT_EQ(log, (Log{"b.redo", "b.undo", "end.undo", "a.undo", "front.undo"}));
}

TEST_F(HistoryTest, AddingWithNothingAppliedMakesAStepBeforeTheRedoTail) {
  // Nothing recorded at all.
  history.AppendToLastGroup(Element("alone"));
  EXPECT_EQ(history.GetCount(), 1u);
  EXPECT_EQ(history.GetPosition(), 1u);
  // Everything undone: the tail stays and can still be redone.
  history.Undo();
  // At position 0, a prepend makes a new step at index 0, ahead of the tail: count 2, position 1,
  // and the next Redo runs only the old step.
  history.PrependToLastGroup(Element("first"));
  EXPECT_EQ(history.GetCount(), 2u);
  EXPECT_EQ(history.GetPosition(), 1u);
  log.clear();
  EXPECT_EQ(history.Redo(), 1);
  EXPECT_EQ(log, (Log{"alone.redo"}));
}

// An element whose first Redo makes a follow-on change, as an observer of
// the model may when new layers appear.
class FollowOnElement : public LoggingElement {
 public:
  FollowOnElement(std::vector<std::string>* log, History* history)
      : LoggingElement(log, "action"), m_log(log), m_history(history) {}
  void Redo() override {
    LoggingElement::Redo();
    if (m_history) m_history->PrependToLastGroup(std::make_unique<LoggingElement>(m_log, "follow-on"));
    m_history = nullptr;
  }

 private:
  std::vector<std::string>* m_log;
  History* m_history;
};

// AddElement makes the new step before running its Redo, so the follow-on joins step 1, which then
// has count 2, and not step 0.
TEST_F(HistoryTest, FollowOnsMadeWhileAStepIsAppliedJoinThatStep) {
  Edit("before");
  history.AddElement(std::make_unique<FollowOnElement>(&log, &history), 1);
  EXPECT_EQ(history.GetGroup(0)->GetCount(), 1u);
  EXPECT_EQ(history.GetGroup(1)->GetCount(), 2u);
  auto group = std::make_unique<HistoryGroup>();
  group->Append(std::make_unique<FollowOnElement>(&log, &history));
  group->Append(Element("second"));
  // Step 2 grows to follow-on, action, second, but the pass runs only the elements it started
  // with; the first action.redo in the log comes from step 1.
  history.AddGroup(std::move(group), 1);
  ASSERT_EQ(history.GetGroup(2)->GetCount(), 3u);
  EXPECT_EQ(log, (Log{"action.redo", "action.redo", "second.redo"})) << "the added element is not run by that pass";
}

TEST_F(HistoryTest, ClearDeletesEveryStepOldestFirst) {
  Edit("a");
  Edit("b");
  history.Undo();
  log.clear();
  history.Clear();
  EXPECT_EQ(log, (Log{"a.deleted", "b.deleted"}));
  EXPECT_EQ(history.GetCount(), 0u);
  EXPECT_EQ(history.GetPosition(), 0u);
  EXPECT_EQ(history.Undo(), 0);
}

// HistoryElementNumber takes the target, the value Undo restores, the value Redo writes, an
// optional callback and an int that the callback receives as kind. The callback sees isRedo 1 on
// apply and 0 on undo.
TEST_F(HistoryTest, ValueElementStoresAndNotifies) {
  struct Callback : HistoryElementTemplateCB {
    void OnValueRestored(std::int32_t kind, std::int32_t isRedo, HistoryElement* element) override {
      calls.push_back({kind, isRedo});
      last = element;
    }
    std::vector<std::pair<int, int>> calls;
    HistoryElement* last = nullptr;
  } callback;
  VlxVector3 offset(1.0f, 2.0f, 3.0f);
  float depth = 5.0f;
  auto vector = std::make_unique<HistoryElementNumber<VlxVector3>>(&offset, offset, VlxVector3(4.0f, 5.0f, 6.0f),
                                                                    &callback, 4);
  HistoryElement* vectorElement = vector.get();
  history.AddElement(std::move(vector), 1);
  history.AddElement(std::make_unique<HistoryElementNumber<float>>(&depth, depth, -7.5f, nullptr, 2), 1);
  EXPECT_FLOAT_EQ(offset.z, 6.0f);
  EXPECT_FLOAT_EQ(depth, -7.5f);
  history.Undo();
  history.Undo();
  EXPECT_FLOAT_EQ(offset.x, 1.0f);
  EXPECT_FLOAT_EQ(offset.y, 2.0f);
  EXPECT_FLOAT_EQ(depth, 5.0f);
  EXPECT_EQ(callback.calls, (std::vector<std::pair<int, int>>{{4, 1}, {4, 0}}));
  EXPECT_EQ(callback.last, vectorElement);
}

// The modified state through saves, undos and redos.
TEST_F(HistoryTest, ModifiedFollowsTheSavedState) {
  // The Select step changes no project data. Once ClearModified marks position 2 as saved, undoing
  // the edit reports unsaved changes, and redoing it returns to the saved state.
  EXPECT_EQ(history.IsModified(), 0u);
  Select("selection");
  EXPECT_EQ(history.IsModified(), 0u) << "a view change does not modify the project";
  Edit("depth");
  EXPECT_EQ(history.IsModified(), 1u);
  history.ClearModified();  // saved
  EXPECT_EQ(history.IsModified(), 0u);
  history.Undo();
  EXPECT_EQ(history.IsModified(), 1u) << "undoing after a save leaves unsaved edits";
  history.Redo();
  EXPECT_EQ(history.IsModified(), 0u) << "redo is back at the saved state";
}

// The save is at position 2. Undoing the view step crosses no project change; undoing depth as
// well does.
TEST_F(HistoryTest, UndoingAViewStepAfterASaveLeavesTheProjectUnmodified) {
  Edit("depth");
  Select("selection");
  history.ClearModified();
  history.Undo();
  EXPECT_EQ(history.IsModified(), 0u);
  history.Undo();
  EXPECT_EQ(history.IsModified(), 1u);
}

// The save was at position 1 through a. Recording b drops a, so no position is the saved state any
// more, and only a new ClearModified clears the flag.
TEST_F(HistoryTest, DroppingTheSavedStateKeepsTheProjectModifiedUntilTheNextSave) {
  Edit("a");
  history.ClearModified();
  history.Undo();
  Edit("b");  // drops the step that led to the saved state
  history.Undo();
  EXPECT_EQ(history.IsModified(), 1u);
  history.Redo();
  EXPECT_EQ(history.IsModified(), 1u);
  history.ClearModified();
  EXPECT_EQ(history.IsModified(), 0u);
}

TEST_F(HistoryTest, AddingAProjectChangeToAnExistingStepModifies) {
  for (bool prepend : {true, false}) {
    // A fresh History per pass starts the prepend case and the append case alike. A changing
    // element added to the saved step modifies the project; a view element does not.
    History h;
    h.AddElement(Element("a"), 0);
    h.ClearModified();
    auto added = Element("follow-on");
    if (prepend) {
      h.PrependToLastGroup(std::move(added));
    } else {
      h.AppendToLastGroup(std::move(added));
    }
    EXPECT_EQ(h.IsModified(), 1u) << (prepend ? "prepend" : "append");
    h.ClearModified();
    h.AppendToLastGroup(Element("view", 0));
    EXPECT_EQ(h.IsModified(), 0u);
  }
}

TEST_F(HistoryTest, ClearKeepsWhetherTheProjectIsModified) {
  Edit("a");
  history.Clear();
  EXPECT_EQ(history.IsModified(), 1u);
  history.ClearModified();
  Select("view");
  history.Clear();
  EXPECT_EQ(history.IsModified(), 0u);
  // The empty history after a clear is the saved state.
  Edit("b");
  history.Undo();
  EXPECT_EQ(history.IsModified(), 1u) << "a new edit after a clear is not forgotten by an undo";
}

TEST_F(HistoryTest, RemoveGroupAtHandsTheStepOverAndKeepsThePosition) {
  Edit("a");
  Edit("b");
  Edit("c");
  history.Undo();
  // Removing step 0 while the position is 2 moves the position to 1, so it still falls after b.
  // The caller now owns a, which is deleted when taken is reset.
  std::unique_ptr<HistoryGroup> taken = history.RemoveGroupAt(0);
  ASSERT_EQ(taken->GetCount(), 1u);
  EXPECT_EQ(history.GetCount(), 2u);
  EXPECT_EQ(history.GetPosition(), 1u);
  log.clear();
  taken.reset();
  history.Redo();
  EXPECT_EQ(log, (Log{"a.deleted", "c.redo"}));
}

}  // namespace
