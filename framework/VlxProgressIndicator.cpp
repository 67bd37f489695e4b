/*
 * Keeps a stack of weighted levels with the root {1, 0} at the bottom. Push opens a level,
 * SetProgress sets the top level's done, and Pop folds the top level into its parent as fully
 * finished. Every change except Push sends GetProgress to the optional callback.
 */
#include "framework/VlxProgressIndicator.h"

VlxProgressIndicator::VlxProgressIndicator() { m_levels.Add(Progress{1.0f, 0.0f}); }

VlxProgressIndicator::VlxProgressIndicator(VlxProgressCallback* callback) : m_callback(callback) {
  m_levels.Add(Progress{1.0f, 0.0f});
  Report();
}

VlxProgressIndicator::~VlxProgressIndicator() { Pop(); }

void VlxProgressIndicator::Push(float weight) { m_levels.Add(Progress{weight, 0.0f}); }

void VlxProgressIndicator::SetProgress(float done) {
  const std::uint32_t n = m_levels.GetCount();
  if (n == 0) return;
  m_levels[n - 1].done = done;
  Report();
}

void VlxProgressIndicator::Pop() {
  const std::uint32_t n = m_levels.GetCount();
  if (n == 0) return;
  Progress removed = m_levels.RemoveAt(n - 1);
  // Popping the last level leaves no parent to advance, so nothing is reported.
  if (n == 1) return;
  m_levels[n - 2].done += removed.weight;
  Report();
}

float VlxProgressIndicator::GetProgress() const {
  float e = 0.0f;
  // Folds from the top level down. With levels {1, 0.5} and {0.25, 0.4}: first e = (0 + 0.4) x
  // 0.25 = 0.1, then (0.1 + 0.5) x 1 = 0.6.
  for (std::uint32_t i = m_levels.GetCount(); i-- > 0;) e = (e + m_levels[i].done) * m_levels[i].weight;
  return e;
}

void VlxProgressIndicator::Report() {
  if (m_callback) m_callback->OnProgress(GetProgress());
}
