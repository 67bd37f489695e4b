// Undo elements that link or unlink a run of consecutive layer groups,
// layers or surfaces in the project's lists. The element holds a reference
// on every node of the run for its whole life, so a run that is out of the
// project lives on while a step can bring it back; the project's list holds
// one more while the run is linked in. Observers of the project are told
// what went in or out.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ConvertInfo.h"
#include "model/HistoryElement.h"

template <class Node>
class HistoryElementRun : public HistoryElement {
 public:
  // The run is first, first->Next, ... up to and including last; it is
  // linked right after predecessor (a list's sentinel for a run at the
  // front). inserted 1 records an insertion (Redo links the run in), 0 a
  // removal (Redo takes it out). firstApply 1: the nodes are new and their
  // creator's reference passes to the element: to the project's list at the
  // first Redo, or away with the element when it is never redone.
  HistoryElementRun(ConvertInfo* model, int inserted, Node* first, Node* last, Node* predecessor,
                    int firstApply);
  // Releases the element's reference on every node; a node in no list and
  // no other step is deleted then.
  ~HistoryElementRun() override;

  void Undo() override;
  void Redo() override;
  std::int32_t ChangesProject() override { return 1; }

  const std::vector<Node*>& GetNodes() const { return m_nodes; }
  int IsInsertion() const { return m_inserted; }

 protected:
  ConvertInfo* Model() const { return m_model; }
  virtual void NotifyAdded(Node* node) = 0;
  virtual void NotifyRemoved(Node* node) = 0;
  // At the first Redo of an insertion, before any node is announced: the
  // node's contents are announced.
  virtual void NotifyContents(Node* node) { (void)node; }
  // Right after the run went in, and right before it goes out.
  virtual void AfterLinked() {}
  virtual void BeforeUnlinked() {}

 private:
  void PutIn();
  void TakeOut();

  ConvertInfo* m_model;
  Node* m_first;
  Node* m_last;
  Node* m_predecessor;
  std::vector<Node*> m_nodes;
  int m_inserted;
  int m_firstApply;
};

class HistoryElementLayerGroup final : public HistoryElementRun<ConvertInfo::LayerGroup> {
 public:
  using HistoryElementRun::HistoryElementRun;

 protected:
  void NotifyAdded(ConvertInfo::LayerGroup* group) override;
  void NotifyRemoved(ConvertInfo::LayerGroup* group) override;
  // Every layer's surfaces, then the layer.
  void NotifyContents(ConvertInfo::LayerGroup* group) override;
};

class HistoryElementLayer final : public HistoryElementRun<ConvertInfo::Layer> {
 public:
  using HistoryElementRun::HistoryElementRun;

 protected:
  void NotifyAdded(ConvertInfo::Layer* layer) override;
  void NotifyRemoved(ConvertInfo::Layer* layer) override;
  // The layer's surfaces.
  void NotifyContents(ConvertInfo::Layer* layer) override;
};

// Also keeps the holding layer's height-map grid in step with its surfaces:
// the grid is dropped while the run is in the layer, on every change.
class HistoryElementSurface final : public HistoryElementRun<ConvertInfo::Surface> {
 public:
  using HistoryElementRun::HistoryElementRun;

 protected:
  void NotifyAdded(ConvertInfo::Surface* surface) override;
  void NotifyRemoved(ConvertInfo::Surface* surface) override;
  void AfterLinked() override { ReleaseLayerGrid(); }
  void BeforeUnlinked() override { ReleaseLayerGrid(); }

 private:
  void ReleaseLayerGrid();
};
