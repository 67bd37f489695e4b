// Window messages: the modifier keys, the program-wide shortcuts, and the
// routing to the GUI, the work area and the framework.
#include "app/ConvertDXApp.h"
#include "model/History.h"
#include "platform/win32/Input.h"
#include "ui/AppGUI.h"
#include "ui/workarea/AppWorkPlace.h"

namespace {

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP;
}

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

int Down(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) ? 1 : 0; }

}  // namespace

void ConvertDXApp::RefreshModifierKeys(UINT message) {
  // A modal dialog or another program can take the key-up of a modifier;
  // the input layer's state follows every retrieved message, so the stored
  // flags are brought back in line with it before the message is used.
  if (!IsKeyMessage(message) && !IsMouseMessage(message)) return;
  m_shiftPressed = Down(VK_SHIFT);
  m_ctrlPressed = Down(VK_CONTROL);
  m_altPressed = Down(VK_MENU);
}

int ConvertDXApp::OnKeyboardEvent(int kind, int code) {
  if ((kind == 1 || kind == 2) && code == 112) {
    if (kind == 1) RequestQuit();
    return 1;
  }
  return 0;
}

LRESULT ConvertDXApp::MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  RefreshModifierKeys(message);
  if (m_generationRunning) {
    if (m_gui) m_gui->MsgProc(hwnd, message, wParam, lParam);
    // The framework would end the program after the run without asking to
    // save: the close box stops the run as its Stop button does, and the
    // close goes through the quit command once the run has ended.
    if (message == WM_CLOSE && m_gui) {
      if (!m_closeAfterGeneration) FireCommand(kCommandAbortGeneration);
      m_closeAfterGeneration = 1;
      return 0;
    }
    return VlxApplicationWINAPI::MsgProc(hwnd, message, wParam, lParam);
  }
  // A modal dialog keeps the program's shortcuts: an undo replayed under
  // the lens database dialog could read lens records the dialog moved.
  const bool modal = m_gui && m_gui->IsModalDialogOpen();
  if (!modal && m_gui && m_gui->HandleShortcut(message, wParam, lParam, m_ctrlPressed, m_altPressed, m_shiftPressed))
    return 1;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (wParam == VK_SHIFT) m_shiftPressed = 1;
      if (wParam == VK_CONTROL) m_ctrlPressed = 1;
      if (wParam == VK_MENU) m_altPressed = 1;
      if (m_workPlace && m_workPlace->IsMouseActionInProgress()) return 0;
      if (modal) break;
      bool handled = false;
      const int result = HandleShortcutKey(wParam, &handled);
      if (handled) return result;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wParam == VK_SHIFT) m_shiftPressed = 0;
      if (wParam == VK_CONTROL) m_ctrlPressed = 0;
      if (wParam == VK_MENU) m_altPressed = 0;
      break;
    case WM_CHAR:
      if (m_workPlace && m_workPlace->IsMouseActionInProgress()) return 0;
      break;
    default:
      break;
  }
  return RouteMessage(hwnd, message, wParam, lParam);
}

int ConvertDXApp::HandleShortcutKey(WPARAM key, bool* handled) {
  *handled = false;
  switch (key) {
    case VK_RETURN:
      if (m_altPressed) {
        if (m_workPlace && m_workPlace->GetPreviewMode() == 7 && m_gui) m_gui->SelectPreviewOff();
        ToggleFullscreen();
      }
      return 0;  // goes on to the GUI and the work area
    case 'N':
      if (!m_ctrlPressed) return 0;
      FireCommand(kCommandNewProject);
      *handled = true;
      return 1;
    case 'O':
      if (m_ctrlPressed) {
        FireCommand(kCommandOpenProject);
        m_ctrlPressed = 0;  // the file dialog takes the key-up
      }
      *handled = true;
      return 1;
    case 'R':
      if (m_ctrlPressed && ReloadChangedImages(m_shiftPressed) && m_gui) m_gui->OnImagesReloaded();
      *handled = true;
      return 1;
    case 'S':
      if (m_ctrlPressed && m_shiftPressed) {
        SaveProjectAs(0);
        m_shiftPressed = 0;
        m_ctrlPressed = 0;
      } else if (m_ctrlPressed) {
        SaveProjectAs(1);
      }
      return 0;
    case 'Y':
      if (!m_ctrlPressed) return 0;
      if (m_history) m_history->Redo();
      *handled = true;
      return 0;
    case 'Z':
      if (!m_ctrlPressed) return 0;
      if (m_history) {
        if (m_shiftPressed)
          m_history->Redo();
        else
          m_history->Undo();
      }
      *handled = true;
      return 0;
    default:
      return 0;
  }
}

LRESULT ConvertDXApp::RouteMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_gui && m_gui->MsgProc(hwnd, message, wParam, lParam)) return 0;
  if (!(m_gui && m_gui->IsModalDialogOpen())) {
    if (m_gui && m_workPlace) m_workPlace->SetIgnoreMouse(m_gui->IsMouseOverTopBar());
    if (m_workPlace && m_workPlace->MsgProc(hwnd, message, wParam, lParam)) return 0;
    if (message == WM_MOUSEMOVE) return VlxApplicationWINAPI::MsgProc(hwnd, message, wParam, lParam);
  }
  if (message == WM_CLOSE && m_gui) {
    FireCommand(kCommandQuit);
    return 0;
  }
  return VlxApplicationWINAPI::MsgProc(hwnd, message, wParam, lParam);
}
