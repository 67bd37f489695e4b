// A call-tree profiler: code marks the entry and exit of named sections;
// the profiler counts the calls of each section under its caller and adds
// up the milliseconds spent in it. A text report lists the tree level by
// level with seconds per section and the time no child accounts for.
// One thread only; no lock.
#pragma once

#include <cstdint>
#include <cstdio>

#include "framework/VlxArray.h"

class VlxProfiler {
 public:
  // One node of the call tree; owns its children.
  class FunctionDesc {
   public:
    FunctionDesc(const char* name, FunctionDesc* parent);
    ~FunctionDesc();
    FunctionDesc(const FunctionDesc&) = delete;
    FunctionDesc& operator=(const FunctionDesc&) = delete;
    // Deletes every child with its subtree; count and total become 0.
    void Clear();

    char name[128] = {};
    std::uint32_t count = 0;
    std::uint32_t total = 0;  // milliseconds, summed over the calls
    std::uint32_t start = 0;  // timeGetTime at the current call's entry
    VlxArray<FunctionDesc*> children;  // in order of first entry
    FunctionDesc* parent = nullptr;
  };

  static VlxProfiler* Instance();
  VlxProfiler();
  ~VlxProfiler();
  VlxProfiler(const VlxProfiler&) = delete;
  VlxProfiler& operator=(const VlxProfiler&) = delete;

  // While 0, Enter, Leave and Reset do nothing.
  void SetEnabled(int enabled) { m_enabled = enabled; }
  // Enters the section `name` under the current one (the same name under
  // the same caller is the same node).
  void Enter(const char* name);
  // Leaves the current section; at the root it does nothing.
  void Leave();
  // The tree collected so far becomes the report's; collection starts anew.
  void Reset();
  // Writes the report tree for depth limits 1 to 15 to a text file; nothing
  // when the file cannot be opened.
  void WriteReport(const char* path);

  const FunctionDesc* GetRoot() const { return m_root; }
  const FunctionDesc* GetReportRoot() const { return m_report; }

 private:
  void WriteNode(std::FILE* file, int limit, const FunctionDesc* node, int depth);
  static void WriteLine(std::FILE* file, int depth, const char* text, std::uint32_t ms);

  FunctionDesc* m_current;
  FunctionDesc* m_root;
  int m_enabled = 1;
  FunctionDesc* m_report;
};

// Enters a section for the lifetime of the scope.
class VlxProfileScope {
 public:
  explicit VlxProfileScope(const char* name) { VlxProfiler::Instance()->Enter(name); }
  ~VlxProfileScope() { VlxProfiler::Instance()->Leave(); }
  VlxProfileScope(const VlxProfileScope&) = delete;
  VlxProfileScope& operator=(const VlxProfileScope&) = delete;
};
