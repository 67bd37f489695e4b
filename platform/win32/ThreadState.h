// Internal to the platform layer: per-thread state of threads that our
// CreateThread started.
#pragma once

namespace win32_internal {

class KernelObject;

// The object of the calling thread when CreateThread started it, else null.
KernelObject* CurrentThreadObject();

// Where a thread that another thread asked to suspend actually stops:
// Sleep and the wait functions call it. Suspending a thread at an
// arbitrary instruction (as Windows does) could stop it inside the
// allocator or while it holds a lock, so suspension waits for these points.
void SuspensionPoint();

}  // namespace win32_internal
