// The undo history: a list of steps and the position that separates the
// steps that are applied from the redo tail. It records whatever it is
// given; whether an edit is recorded at all is the caller's choice.
//
// Modified state: the history remembers the position at which the project
// was last saved (or opened, or its changes were declined). The project is
// modified when that saved position is unknown (the steps that led to it
// were dropped, an element was added to an existing step, or a new
// project-changing element was recorded since) or when a step that changes
// the project lies between the saved position and the current one. So
// undoing after a save makes the project modified, and redoing back to the
// saved position makes it unmodified again.
//
// Main thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/HistoryElement.h"
#include "model/HistoryGroup.h"

class History {
 public:
  // Empty, position 0, not modified.
  History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;
  ~History();

  // Records a new step made of this one element, dropping the redo tail.
  // With apply nonzero the element's Redo is called once, the new step
  // already current. Returns 0.
  int AddElement(std::unique_ptr<HistoryElement> element, int apply);
  // Records a prepared step, dropping the redo tail. With apply nonzero the
  // step is applied (its elements redone first to last), the new step
  // already current. Returns 0.
  int AddGroup(std::unique_ptr<HistoryGroup> group, int apply);
  // Put the element at the front (Prepend) or the end (Append) of the
  // current step, the one just below the position; the element is not
  // applied and the redo tail stays. With no current step (nothing recorded,
  // or everything undone) the element becomes a step of its own at the
  // position, still without dropping the redo tail. Return 0.
  int PrependToLastGroup(std::unique_ptr<HistoryElement> element);
  int AppendToLastGroup(std::unique_ptr<HistoryElement> element);

  // Undoes the step below the position: 1, or 0 when there is none.
  int Undo();
  // Redoes the step at the position: 1, or 0 when there is none.
  int Redo();
  // Deletes every step. Whether the project counts as modified is kept.
  void Clear();

  // 1 when the project differs from the last saved state (see above).
  std::uint32_t IsModified() const;
  // The current position becomes the saved state.
  void ClearModified();

  // Takes the step at index (below GetCount()) out of the list without
  // deleting it; the position and the saved state follow the steps that
  // remain.
  std::unique_ptr<HistoryGroup> RemoveGroupAt(std::uint32_t index);

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_steps.size()); }
  std::uint32_t GetPosition() const { return m_position; }
  // index must be below GetCount().
  HistoryGroup* GetGroup(std::uint32_t index) const { return m_steps[index].get(); }

 private:
  void DropRedoTail();
  // Adds to the current step, or makes a step of its own (see above).
  void AddToCurrentStep(std::unique_ptr<HistoryElement> element, bool atFront);

  std::vector<std::unique_ptr<HistoryGroup>> m_steps;
  std::uint32_t m_position = 0;
  // The position of the last saved state; empty when it is no longer
  // among the steps.
  std::optional<std::uint32_t> m_saved = 0;
};
