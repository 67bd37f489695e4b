// Which thread the device's GL context is current on.
//
// Unbinding a context makes the driver flush it, and on a software
// rasteriser every flush rasterises the scene so far: giving the context up
// after every device call cost most of a GUI frame. So a multithreaded
// device leaves its context current on the thread that used it last and
// moves it only when another thread needs it: that thread asks and waits,
// and the holder lets go at the end of its next device call. A thread that
// stops drawing (Present ends a frame, EndDeviceUse, thread exit) lets go
// at once, so nobody waits on a thread that will make no more calls.
#include "platform/d3d9/D3d9Device.h"

namespace d3d9 {

namespace {

// The device whose context this thread has current (a thread can have only
// one), so that the context is given up properly when the thread ends or
// turns to another device.
struct HeldContext {
  DeviceImpl* device = nullptr;
  ~HeldContext() {
    if (device) device->ReleaseContext();
  }
};
thread_local HeldContext t_held;

}  // namespace

void DeviceImpl::AcquireContext() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_contextMutex);
  if (m_contextOwner != me) {
    if (Multithreaded()) {
      while (m_contextOwner != std::thread::id{}) {
        // The holder needs the device mutex to reach the end of a call.
        ++m_contextWaiters;
        m_mutex.unlock();
        m_contextFree.wait(guard, [&] { return m_contextOwner == std::thread::id{}; });
        --m_contextWaiters;
        guard.unlock();
        m_mutex.lock();
        guard.lock();
      }
    }
    // A device created without the multithreaded flag belongs to one thread
    // at a time, as in Direct3D: the caller keeps the threads apart.
    m_contextOwner = me;
    guard.unlock();
    if (t_held.device && t_held.device != this) t_held.device->ReleaseContext();
    t_held.device = this;
  } else {
    guard.unlock();
  }
  // Cheap when already current; a swap may have bound another drawable.
  m_gl.MakeCurrent();
}

void DeviceImpl::ReleaseContext() {
  std::lock_guard<std::mutex> guard(m_contextMutex);
  if (m_contextOwner != std::this_thread::get_id()) return;
  m_gl.Release();
  m_contextOwner = std::thread::id{};
  if (t_held.device == this) t_held.device = nullptr;
  m_contextFree.notify_all();
}

bool DeviceImpl::ContextWanted() {
  std::lock_guard<std::mutex> guard(m_contextMutex);
  return m_contextWaiters > 0;
}

DeviceLock::DeviceLock(DeviceImpl* device) : m_device(device) {
  m_device->Mutex().lock();
  if (m_device->LockDepth() == 0) m_device->AcquireContext();
  ++m_device->LockDepth();
}

DeviceLock::~DeviceLock() {
  if (--m_device->LockDepth() == 0 && m_device->Multithreaded() && m_device->ContextWanted())
    m_device->ReleaseContext();
  m_device->Mutex().unlock();
}

}  // namespace d3d9

HRESULT D3d9BeginDeviceUse(IDirect3DDevice9* device) {
  if (!device) return D3DERR_INVALIDCALL;
  d3d9::DeviceLock lock(static_cast<d3d9::DeviceImpl*>(device));
  return D3D_OK;
}

HRESULT D3d9EndDeviceUse(IDirect3DDevice9* device) {
  if (!device) return D3DERR_INVALIDCALL;
  auto* impl = static_cast<d3d9::DeviceImpl*>(device);
  std::lock_guard<std::recursive_mutex> guard(impl->Mutex());
  if (impl->LockDepth() == 0) impl->ReleaseContext();
  return D3D_OK;
}
