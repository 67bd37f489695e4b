/*
 * Holds one undo step as an owned, ordered list of elements and runs them as a unit. Undo walks
 * the elements last to first and Redo first to last, each over a list of raw pointers taken before
 * the pass starts.
 */
#include "model/HistoryGroup.h"

HistoryGroup::HistoryGroup() = default;

HistoryGroup::~HistoryGroup() {
  // First to last, as the elements were recorded.
  for (auto& element : m_elements) element.reset();
}

int HistoryGroup::Append(std::unique_ptr<HistoryElement> element) {
  m_elements.push_back(std::move(element));
  return 1;
}

int HistoryGroup::Prepend(std::unique_ptr<HistoryElement> element) {
  m_elements.insert(m_elements.begin(), std::move(element));
  return 1;
}

std::vector<HistoryElement*> HistoryGroup::Elements() const {
  std::vector<HistoryElement*> elements;
  elements.reserve(m_elements.size());
  for (const auto& element : m_elements) elements.push_back(element.get());
  return elements;
}

void HistoryGroup::Undo() {
  // The copy keeps the pass valid when an element adds to this step while it runs: an insert may
  // reallocate m_elements, but it leaves this vector untouched.
  const std::vector<HistoryElement*> elements = Elements();
  for (std::size_t i = elements.size(); i-- > 0;) elements[i]->Undo();
}

void HistoryGroup::Redo() {
  for (HistoryElement* element : Elements()) element->Redo();
}

std::int32_t HistoryGroup::ChangesProject() const {
  for (const auto& element : m_elements) {
    if (element->ChangesProject() != 0) return 1;
  }
  return 0;
}
