/*
 * A single process-wide atomic counter, starting at 0, read and changed by the three functions.
 */
#include "thumbnail/server/ObjectCount.h"

#include <atomic>

namespace {
std::atomic<long> g_objects{0};
}

void IncrementObjectCount() { g_objects.fetch_add(1); }
void DecrementObjectCount() { g_objects.fetch_sub(1); }
long ObjectCount() { return g_objects.load(); }
