#include "model/History.h"

#include <algorithm>
#include <utility>

History::History() = default;

History::~History() { Clear(); }

void History::DropRedoTail() {
  while (m_steps.size() > m_position) {
    // The undone steps go; the saved state they led to goes with them.
    RemoveGroupAt(m_position).reset();
  }
}

int History::AddElement(std::unique_ptr<HistoryElement> element, int apply) {
  if (element->ChangesProject() != 0) m_saved.reset();
  auto step = std::make_unique<HistoryGroup>();
  HistoryElement* added = element.get();
  step->Append(std::move(element));
  DropRedoTail();
  m_steps.push_back(std::move(step));
  // The new step is current while it is applied, so that follow-on changes
  // made meanwhile join it.
  ++m_position;
  if (apply != 0) added->Redo();
  return 0;
}

int History::AddGroup(std::unique_ptr<HistoryGroup> group, int apply) {
  if (group->ChangesProject() != 0) m_saved.reset();
  DropRedoTail();
  m_steps.push_back(std::move(group));
  ++m_position;
  if (apply != 0) m_steps[m_position - 1]->Redo();
  return 0;
}

void History::AddToCurrentStep(std::unique_ptr<HistoryElement> element, bool atFront) {
  // An element added to a step that already exists changes what that step
  // (and the saved state it may lead to) means.
  if (element->ChangesProject() != 0) m_saved.reset();
  if (m_position > 0) {
    HistoryGroup* current = m_steps[m_position - 1].get();
    if (atFront) {
      current->Prepend(std::move(element));
    } else {
      current->Append(std::move(element));
    }
    return;
  }
  auto step = std::make_unique<HistoryGroup>();
  step->Append(std::move(element));
  m_steps.insert(m_steps.begin(), std::move(step));
  if (m_saved && *m_saved > 0) ++*m_saved;
  m_position = 1;
}

int History::PrependToLastGroup(std::unique_ptr<HistoryElement> element) {
  AddToCurrentStep(std::move(element), true);
  return 0;
}

int History::AppendToLastGroup(std::unique_ptr<HistoryElement> element) {
  AddToCurrentStep(std::move(element), false);
  return 0;
}

int History::Undo() {
  if (m_position == 0) return 0;
  m_steps[m_position - 1]->Undo();
  --m_position;
  return 1;
}

int History::Redo() {
  if (m_position >= m_steps.size()) return 0;
  m_steps[m_position]->Redo();
  ++m_position;
  return 1;
}

void History::Clear() {
  if (IsModified() != 0) {
    m_saved.reset();
  } else {
    m_saved = 0;
  }
  // Oldest first, each step deleting its own elements.
  for (auto& step : m_steps) step.reset();
  m_steps.clear();
  m_steps.shrink_to_fit();
  m_position = 0;
}

std::uint32_t History::IsModified() const {
  if (!m_saved) return 1;
  const std::uint32_t from = std::min(*m_saved, m_position);
  const std::uint32_t to = std::max(*m_saved, m_position);
  for (std::uint32_t i = from; i < to; ++i) {
    if (m_steps[i]->ChangesProject() != 0) return 1;
  }
  return 0;
}

void History::ClearModified() { m_saved = m_position; }

std::unique_ptr<HistoryGroup> History::RemoveGroupAt(std::uint32_t index) {
  std::unique_ptr<HistoryGroup> step = std::move(m_steps[index]);
  m_steps.erase(m_steps.begin() + index);
  if (index < m_position) --m_position;
  // A saved state reached through this step is gone for good.
  if (m_saved && index < *m_saved) m_saved.reset();
  return step;
}
