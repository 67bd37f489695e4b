// Undo elements of the layer panel's selection. Each sets the thumbnail of
// its layer or surface to the old (Undo) or new (Redo) state and replays
// the thumbnail's event through the GUI's dispatcher with recording off,
// so the work area's selection follows as it did when the user clicked.
// A thumbnail that no longer exists makes the element do nothing. Neither
// changes the project.
#pragma once

#include <cstdint>

#include "model/ConvertInfo.h"
#include "model/HistoryElement.h"

class GUI;

class HistoryElementSelectionLayer final : public HistoryElement {
 public:
  // withCtrl: the change was made with Ctrl held, so the replay holds the
  // application's Ctrl state pressed around the event (other selected
  // layers stay selected) and releases it afterwards.
  HistoryElementSelectionLayer(GUI* gui, ConvertInfo::Layer* layer, std::int32_t oldState, std::int32_t newState,
                               std::int32_t withCtrl)
      : m_gui(gui), m_layer(layer), m_old(oldState), m_new(newState), m_withCtrl(withCtrl) {}

  void Undo() override { Apply(m_old); }
  void Redo() override { Apply(m_new); }
  std::int32_t ChangesProject() override { return 0; }

  ConvertInfo::Layer* GetLayer() const { return m_layer; }
  std::int32_t GetOldState() const { return m_old; }
  std::int32_t GetNewState() const { return m_new; }
  std::int32_t GetWithCtrl() const { return m_withCtrl; }

 private:
  void Apply(std::int32_t state);

  GUI* m_gui;
  ConvertInfo::Layer* m_layer;  // not owned
  std::int32_t m_old;
  std::int32_t m_new;
  std::int32_t m_withCtrl;
};

class HistoryElementSelectionSurface final : public HistoryElement {
 public:
  HistoryElementSelectionSurface(GUI* gui, ConvertInfo::Surface* surface, std::int32_t oldState,
                                 std::int32_t newState)
      : m_gui(gui), m_surface(surface), m_old(oldState), m_new(newState) {}

  void Undo() override { Apply(m_old); }
  void Redo() override { Apply(m_new); }
  std::int32_t ChangesProject() override { return 0; }

  ConvertInfo::Surface* GetSurface() const { return m_surface; }
  std::int32_t GetOldState() const { return m_old; }
  std::int32_t GetNewState() const { return m_new; }

 private:
  void Apply(std::int32_t state);

  GUI* m_gui;
  ConvertInfo::Surface* m_surface;  // not owned
  std::int32_t m_old;
  std::int32_t m_new;
};
