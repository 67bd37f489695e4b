/*
 * Holds the pending frame requests in one function-local static shared by all four functions.
 * Requests accumulate until VlxTakeFrameRequests reports and resets them.
 */
#include "framework/VlxFrameRequests.h"

#include <algorithm>

namespace {

struct Pending {
  bool now = false;
  double at = std::numeric_limits<double>::infinity();
};

Pending& State() {
  static Pending pending;
  return pending;
}

}  // namespace

void VlxRequestFrame() { State().now = true; }

void VlxRequestFrameAt(double time) { State().at = std::min(State().at, time); }

VlxFrameRequests VlxTakeFrameRequests(double time) {
  Pending& p = State();
  VlxFrameRequests r;
  r.now = p.now;
  // Turns the absolute time into a delay. A request for 10.5 taken at 10.0 gives 0.5, and a time
  // already past clamps to 0.
  if (p.at != std::numeric_limits<double>::infinity()) r.after = std::max(p.at - time, 0.0);
  p = Pending{};
  return r;
}

bool VlxIsFrameRequested() { return State().now; }
