// One undo step: the elements that one user action recorded, in the order
// in which they are redone. The step owns its elements.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/HistoryElement.h"

class HistoryGroup {
 public:
  HistoryGroup();
  HistoryGroup(const HistoryGroup&) = delete;
  HistoryGroup& operator=(const HistoryGroup&) = delete;
  // Deletes the elements first to last.
  virtual ~HistoryGroup();

  // Adds the element at the end; returns 1.
  int Append(std::unique_ptr<HistoryElement> element);
  // Adds the element at the front; the others move up by one. Returns 1.
  int Prepend(std::unique_ptr<HistoryElement> element);

  std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_elements.size()); }
  // index must be below GetCount().
  HistoryElement* GetElement(std::uint32_t index) const { return m_elements[index].get(); }

  // Undo of every element, last to first, then Redo first to last. An
  // element added to the step meanwhile is not run by this pass.
  void Undo();
  void Redo();
  // Nonzero when any element changes the project.
  std::int32_t ChangesProject() const;

 private:
  // The elements as they are now.
  std::vector<HistoryElement*> Elements() const;

  std::vector<std::unique_ptr<HistoryElement>> m_elements;
};
