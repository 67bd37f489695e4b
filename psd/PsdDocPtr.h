#pragma once
// Test helper: a loaded document, freed with the holder. Only the tests
// include this header.

#include "psd/PsdLoad.h"

struct PsdDocPtr {
  PsdDocument* doc = nullptr;
  PsdDocPtr() = default;
  PsdDocPtr(const PsdDocPtr&) = delete;
  PsdDocPtr& operator=(const PsdDocPtr&) = delete;
  ~PsdDocPtr() { PsdFree(doc); }
};
