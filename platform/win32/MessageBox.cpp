/*
 * Shows modal message boxes through SDL, or through a test handler when one is installed. The
 * button set comes from the low four bits of type and the default button from bits 8 to 11.
 * MessageBoxA turns these into SDL button data with the Return and Escape defaults set. Without a
 * desktop, or when SDL cannot show the box, the text goes to stderr and the default button's
 * answer is returned.
 */
#include "platform/win32/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/SdlWindow.h"

namespace {
std::atomic<MessageBoxHandler> g_handler{nullptr};

struct Button {
  int id;
  const char* text;
};

std::vector<Button> ButtonsOf(UINT type) {
  // Values above 5 match no case and give an empty set, which callers report as 0.
  switch (type & 0x0F) {
    case MB_OK: return {{IDOK, "OK"}};
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {};
  }
}

std::size_t DefaultIndex(UINT type, std::size_t count) {
  std::size_t i = (type >> 8) & 0x0F;  // MB_DEFBUTTON1..3 -> 0..2
  // For MB_YESNO | MB_DEFBUTTON3, i is 2, but with only 2 buttons it falls back to 0, giving
  // IDYES.
  return i < count ? i : 0;
}

bool Headless() {
  // No usable SDL video counts as headless.
  if (!EnsureSdlVideo()) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}
}  // namespace

int MessageBoxDefaultAnswer(UINT type) {
  std::vector<Button> buttons = ButtonsOf(type);
  if (buttons.empty()) return 0;
  return buttons[DefaultIndex(type, buttons.size())].id;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return g_handler.exchange(handler); }

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  // The handler is asked first, so it also answers types with no known button set.
  if (MessageBoxHandler h = g_handler.load()) return h(owner, text, caption, type);
  std::vector<Button> buttons = ButtonsOf(type);
  if (buttons.empty()) return 0;
  const int fallback = MessageBoxDefaultAnswer(type);
  const char* title = caption ? caption : "Error";
  const char* message = text ? text : "";
  if (Headless()) {
    std::fprintf(stderr, "orvalen: message box \"%s\": %s (answered %d)\n", title, message, fallback);
    return fallback;
  }
  std::vector<SDL_MessageBoxButtonData> data;
  bool hasCancel = false;
  const std::size_t def = DefaultIndex(type, buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = 0;
    if (i == def) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == IDCANCEL) {
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      hasCancel = true;
    }
    data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].text});
  }
  // Without a Cancel button, Escape goes to the default button. For MB_YESNO | MB_DEFBUTTON2, "No"
  // takes both Return and Escape.
  if (!hasCancel) data[def].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
  // Icon bits 4 to 7. Question and information icons both fall through to the information kind.
  switch (type & 0xF0) {
    case MB_ICONERROR: kind = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: kind = SDL_MESSAGEBOX_WARNING; break;
    default: break;
  }
  SDL_MessageBoxData box{kind | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, GetSdlWindow(owner), title, message,
                         static_cast<int>(data.size()), data.data(), nullptr};
  int answer = -1;
  if (SDL_ShowMessageBox(&box, &answer) != 0) {
    std::fprintf(stderr, "orvalen: message box \"%s\": %s (no desktop: %s; answered %d)\n", title, message,
                 SDL_GetError(), fallback);
    return fallback;
  }
  // A negative answer means no button was chosen; it maps to Cancel when there is one, else to the
  // default.
  if (answer < 0) return hasCancel ? IDCANCEL : fallback;
  return answer;
}
