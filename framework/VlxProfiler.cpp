/*
 * Builds a call tree of named sections. Enter finds or creates a child of the current node and
 * starts its timer, and Leave adds the elapsed milliseconds and steps back up. Reset hands the
 * collected tree to the report and starts a new one. WriteReport prints the report tree once per
 * depth limit.
 */
#include "framework/VlxProfiler.h"

#include <cstring>
#include <string>

#include "platform/win32/Time.h"

VlxProfiler::FunctionDesc::FunctionDesc(const char* n, FunctionDesc* p) : parent(p) {
  // Names longer than 127 characters are cut. A null name becomes empty.
  std::snprintf(name, sizeof(name), "%s", n ? n : "");
}

VlxProfiler::FunctionDesc::~FunctionDesc() { Clear(); }

void VlxProfiler::FunctionDesc::Clear() {
  for (std::uint32_t i = 0; i < children.GetCount(); ++i) delete children[i];
  children.Clear();
  count = 0;
  total = 0;
}

VlxProfiler* VlxProfiler::Instance() {
  static VlxProfiler profiler;
  return &profiler;
}

VlxProfiler::VlxProfiler()
    : m_current(new FunctionDesc("VlxProfiler", nullptr)),
      m_root(m_current),
      m_report(new FunctionDesc("VlxProfiler", nullptr)) {}

VlxProfiler::~VlxProfiler() {
  delete m_root;
  delete m_report;
}

void VlxProfiler::Enter(const char* name) {
  // Sections are matched by name among the current node's children only, with a linear search.
  if (!m_enabled || !name) return;
  FunctionDesc* child = nullptr;
  for (std::uint32_t i = 0; i < m_current->children.GetCount(); ++i) {
    if (std::strcmp(m_current->children[i]->name, name) == 0) {
      child = m_current->children[i];
      break;
    }
  }
  if (!child) {
    child = new FunctionDesc(name, m_current);
    m_current->children.Add(child);
  }
  ++child->count;
  child->start = timeGetTime();
  m_current = child;
}

void VlxProfiler::Leave() {
  // Stopping at the root keeps extra Leave calls from moving above it.
  if (!m_enabled || !m_current->parent) return;
  // Unsigned subtraction still gives the right span when the millisecond timer wraps.
  m_current->total += timeGetTime() - m_current->start;
  m_current = m_current->parent;
}

void VlxProfiler::Reset() {
  if (!m_enabled) return;
  delete m_report;
  m_report = m_root;
  m_root = new FunctionDesc("VlxProfiler", nullptr);
  m_current = m_root;
}

void VlxProfiler::WriteLine(std::FILE* file, int depth, const char* text, std::uint32_t ms) {
  std::string line(std::size_t(depth) * 2, ' ');
  line += text;
  // Pads the name to 50 columns before the seconds. At depth 2, "Load(3)" becomes 4 spaces plus 7
  // characters, padded to 50, and 1234 ms prints as 1.234.
  if (line.size() < 50) line.resize(50, ' ');
  std::fprintf(file, "%s%.3f\n", line.c_str(), double(ms) / 1000.0);
}

void VlxProfiler::WriteNode(std::FILE* file, int limit, const FunctionDesc* node, int depth) {
  if (depth >= limit) return;
  if (!node) {
    for (std::uint32_t i = 0; i < m_report->children.GetCount(); ++i) WriteNode(file, limit, m_report->children[i], depth);
    return;
  }
  // A node with no time is not printed, but its children still are.
  if (node->total != 0) {
    char text[160];
    std::snprintf(text, sizeof(text), "%s(%u)", node->name, node->count);
    WriteLine(file, depth, text, node->total);
  }
  if (node->children.GetCount() == 0) return;
  std::uint64_t covered = 0;
  for (std::uint32_t i = 0; i < node->children.GetCount(); ++i) {
    WriteNode(file, limit, node->children[i], depth + 1);
    covered += node->children[i]->total;
  }
  // Children of a section can only take part of its time; a remainder is
  // what the section spent itself.
  if (covered < node->total && depth + 1 < limit) {
    WriteLine(file, depth + 1, "Other", std::uint32_t(node->total - covered));
  }
}

void VlxProfiler::WriteReport(const char* path) {
  std::FILE* file = std::fopen(path, "wt");
  if (!file) return;
  for (int limit = 1; limit <= 15; ++limit) {
    std::fprintf(file, "Depth %d\n\n", limit);
    WriteNode(file, limit, nullptr, 0);
    std::fprintf(file, "\n\n");
  }
  std::fclose(file);
}
