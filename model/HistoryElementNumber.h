// The generic value element: one plain value restored in place. The model,
// the engine, the work area and the GUI record it for positions, scales,
// depths, page offsets, enumerations and the depth reference.
#pragma once

#include <cstdint>

#include "model/HistoryElement.h"

template <class T>
class HistoryElementNumber : public HistoryElement {
 public:
  // `target` must outlive the element's Undo and Redo calls. `callback` may
  // be null; it is not owned.
  HistoryElementNumber(T* target, const T& oldValue, const T& newValue, HistoryElementTemplateCB* callback,
                       std::int32_t kind)
      : m_target(target), m_oldValue(oldValue), m_newValue(newValue), m_callback(callback), m_kind(kind) {}

  // Stores the old value, then tells the callback (isRedo 0).
  void Undo() override { Store(m_oldValue, 0); }
  // Stores the new value, then tells the callback (isRedo 1).
  void Redo() override { Store(m_newValue, 1); }
  // Every value the program records belongs to the project.
  std::int32_t ChangesProject() override { return 1; }

  T* GetTarget() const { return m_target; }
  const T& GetOldValue() const { return m_oldValue; }
  const T& GetNewValue() const { return m_newValue; }
  std::int32_t GetKind() const { return m_kind; }

 private:
  void Store(const T& value, std::int32_t isRedo) {
    *m_target = value;
    if (m_callback) m_callback->OnValueRestored(m_kind, isRedo, this);
  }

  T* m_target;
  T m_oldValue;
  T m_newValue;
  HistoryElementTemplateCB* m_callback;
  std::int32_t m_kind;
};
