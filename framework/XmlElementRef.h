// A reference to one element of an XML document, with name-based access to
// its children. Readers of service replies rely on two habits: asking for a
// missing child creates it empty (so a missing element reads as "" and a
// missing number as -1), and texts come out in code page 1251.
#pragma once

#include <memory>
#include <string>

class TiXmlElement;

class XmlElementRef {
 public:
  // No element.
  XmlElementRef() = default;
  // A new element of that name, owned by this reference until it is handed
  // to AddChild.
  explicit XmlElementRef(const char* name);
  // Refers to `element` without owning it.
  explicit XmlElementRef(TiXmlElement* element) : m_element(element) {}
  ~XmlElementRef();
  XmlElementRef(XmlElementRef&& other) noexcept;
  XmlElementRef& operator=(XmlElementRef&& other) noexcept;
  XmlElementRef(const XmlElementRef&) = delete;
  XmlElementRef& operator=(const XmlElementRef&) = delete;

  bool IsValid() const { return m_element != nullptr; }
  TiXmlElement* GetElement() const { return m_element; }
  const char* GetName() const;

  // The first child element named exactly `name`; when there is none, a new
  // empty one is appended and returned. On a reference without element the
  // result has no element either.
  XmlElementRef GetChild(const char* name);
  // 1 when a child element named exactly `name` exists, else 0.
  int HasChild(const char* name) const;
  // The child element at `index` (0 = first child element). When there are
  // fewer, a new empty element "unknown_index_<n>" is appended, n being the
  // number of child elements walked, and returned.
  XmlElementRef GetChildAt(int index);
  // The number of child elements. Comments and text nodes are not counted,
  // so a loop over GetChildAt below this count never creates elements.
  int GetChildCount() const;

  // The element's text (its first child when that is a text node) in code
  // page 1251; characters it lacks become '?'. "" without text or when the
  // text is not valid UTF-8. The result stays valid until the next GetText
  // on this reference or its destruction.
  const char* GetText();
  // The element's text as it is in the document (UTF-8); "" without text.
  const char* GetTextUtf8() const;
  // The unconverted text read as a decimal number like atoi (leading blanks
  // and sign; stops at the first non-digit; no digits give 0; clamped to the
  // 32-bit range), or -1 when the element has no text.
  int GetInt() const;

  // Appends the other reference's element as the last child; this element's
  // document takes it over (the other reference no longer owns it).
  void AddChild(XmlElementRef& other);
  // Replaces all children by one text node.
  void SetText(const char* text);
  void SetInt(int value);

 private:
  TiXmlElement* m_element = nullptr;
  std::unique_ptr<char[]> m_converted;
  bool m_owned = false;
};
