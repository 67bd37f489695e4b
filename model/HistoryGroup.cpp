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

void HistoryGroup::Undo() {
  for (std::size_t i = m_elements.size(); i-- > 0;) m_elements[i]->Undo();
}

void HistoryGroup::Redo() {
  for (std::size_t i = 0; i < m_elements.size(); ++i) m_elements[i]->Redo();
}

std::int32_t HistoryGroup::ChangesProject() const {
  for (const auto& element : m_elements) {
    if (element->ChangesProject() != 0) return 1;
  }
  return 0;
}
