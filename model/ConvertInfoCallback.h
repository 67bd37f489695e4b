// Observer of the project's structure. The GUI implements it to keep its
// layer panel in step; every body here is empty so that an observer
// overrides only what it needs.
#pragma once

#include "model/ConvertInfo.h"

class ConvertInfoCallback {
 public:
  virtual ~ConvertInfoCallback() = default;
  // The project was emptied. Its items and their images are gone by then:
  // an observer may compare the pointers it kept, never follow them.
  virtual void OnCleared() {}
  virtual void OnLayerGroupAdded(ConvertInfo::LayerGroup* group) { (void)group; }
  virtual void OnLayerGroupRemoved(ConvertInfo::LayerGroup* group) { (void)group; }
  virtual void OnLayerAdded(ConvertInfo::Layer* layer) { (void)layer; }
  virtual void OnLayerRemoved(ConvertInfo::Layer* layer) { (void)layer; }
  virtual void OnSurfaceAdded(ConvertInfo::Surface* surface) { (void)surface; }
  virtual void OnSurfaceRemoved(ConvertInfo::Surface* surface) { (void)surface; }
};

// Tells every observer of the model of one change, in the order they were
// added: NotifyCallbacks(model, &ConvertInfoCallback::OnLayerAdded, layer).
template <class Node>
void NotifyCallbacks(const ConvertInfo& model, void (ConvertInfoCallback::*event)(Node*), Node* node) {
  for (ConvertInfoCallback* callback : model.GetCallbacks()) (callback->*event)(node);
}
