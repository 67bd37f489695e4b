// The application's input-manager slot. The program has no input manager:
// input arrives as window messages. These bases give the skeleton's calls
// a defined target.
#pragma once

#include "framework/VlxBaseObject.h"
#include "platform/win32/BaseTypes.h"

// How an input manager would report to its user. Not reference counted.
class VlxBaseInputCallback {
 public:
  virtual ~VlxBaseInputCallback() = default;
  virtual HRESULT OnInputEvent() { return 0; }
  virtual HRESULT OnInputStateChanged() { return 0; }
};

class VlxBaseInputManager : public VlxBaseObject {
 public:
  // Once at start-up; a negative result stops the start-up.
  virtual HRESULT Init() = 0;
  virtual HRESULT Shutdown() = 0;
  // The main window was activated or deactivated.
  virtual HRESULT Activate() = 0;
  virtual HRESULT Deactivate() = 0;
  // At the end of every frame.
  virtual HRESULT Update() = 0;

  // Kind 1 stores value as the window; other kinds are ignored.
  void SetParam(int kind, void* value) {
    if (kind == 1) m_window = static_cast<HWND>(value);
  }
  HWND GetWindow() const { return m_window; }
  // The callback is not owned.
  void SetCallback(VlxBaseInputCallback* callback) { m_callback = callback; }
  VlxBaseInputCallback* GetCallback() const { return m_callback; }
  // Does nothing: without an input manager there are no events held back.
  void Flush() {}

 private:
  VlxBaseInputCallback* m_callback = nullptr;
  HWND m_window = nullptr;
};
