#include "model/ImageMessages.h"

#include <cstdio>
#include <string>

#include "framework/VlxStringTable.h"
#include "model/ImageLoadHost.h"

namespace {

const char* Text(const char* identifier) {
  const VlxStringTable* table = GetStringTable();
  const char* text = table ? table->Find(identifier) : nullptr;
  return text && *text ? text : nullptr;
}

// printf into a string of the size the result needs: a list of files may
// be longer than any fixed buffer.
template <class... Args>
std::string Format(const char* format, Args... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

void Show(ImageLoadHost& host, const std::string& text) {
  const char* title = Text("message_text_error");
  host.ShowMessage(title ? title : "message_text_error", text.c_str());
}

}  // namespace

void ShowImageMessage(ImageLoadHost& host, const char* identifier, const char* value) {
  // The language table checked these texts against ("s") when it loaded.
  if (const char* format = Text(identifier)) {
    Show(host, Format(format, value ? value : ""));
  } else {
    Show(host, Format("%s: %s", identifier, value ? value : ""));
  }
}

void ShowImageCodeMessage(ImageLoadHost& host, const char* identifier, std::int32_t code) {
  if (const char* format = Text(identifier)) {
    Show(host, Format(format, code));
  } else {
    Show(host, Format("%s (%08x)", identifier, static_cast<unsigned>(code)));
  }
}
