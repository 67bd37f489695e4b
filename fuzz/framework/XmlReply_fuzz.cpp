// Parses arbitrary bytes as a service reply and reads it the way the
// feedback client and the update manager do: named children, texts in the
// service's code page, numbers, and a loop over every child by position.
#include <cstddef>
#include <cstdint>

#include "framework/XmlDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  XmlDoc doc;
  if (doc.Parse(reinterpret_cast<const char*>(data), size) != S_OK) return 0;
  XmlElementRef& root = doc.GetRoot();
  root.GetChild("Result").GetText();
  root.GetChild("NextQuery").GetText();
  root.GetChild("RedirectPageType").GetText();
  if (root.HasChild("TimeBeforeStartAutomaticUpdate")) root.GetChild("TimeBeforeStartAutomaticUpdate").GetInt();
  XmlElementRef versions = root.GetChild("ProgrammVersionsInfo");
  const int before = versions.GetChildCount();
  for (int i = 0; i < versions.GetChildCount(); ++i) {
    XmlElementRef v = versions.GetChildAt(i);
    v.GetChild("VersionNumber").GetText();
    v.GetChild("ReleaseDate").GetTextUtf8();
    if (v.HasChild("IsPreferableVersion")) v.GetChild("IsPreferableVersion").GetInt();
    XmlElementRef changes = v.GetChild("ChangeDescriptions");
    for (int j = 0; j < changes.GetChildCount(); ++j) changes.GetChildAt(j).GetText();
  }
  // Reading by position must never add elements to what it walks.
  if (versions.GetChildCount() != before) __builtin_trap();
  doc.Print();
  return 0;
}
