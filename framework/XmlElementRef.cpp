/*
 * Wraps one TinyXML element pointer that is either borrowed from a document or owned by the
 * reference, when built from a name, until AddChild links it into a parent. Child lookups walk
 * only element siblings in order, and GetChild and GetChildAt append a new element when nothing
 * matches, so reading can change the document. Text reads go through TextOf; GetText converts to
 * code page 1251 into a per-reference buffer that each call replaces. Moves carry ownership and
 * that buffer, leaving the source empty.
 */
#include "framework/XmlElementRef.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/XmlTextConvert.h"

namespace {

const char* TextOf(const TiXmlElement* element) {
  if (!element) return nullptr;
  const TiXmlNode* first = element->FirstChild();
  // Only a first child that is a text node counts: in <N><!--c-->5</N> the comment comes first, so
  // the text is null and GetInt gives -1.
  if (!first || !first->ToText()) return nullptr;
  return first->Value();
}

}  // namespace

XmlElementRef::XmlElementRef(const char* name) : m_element(new TiXmlElement(name ? name : "")), m_owned(true) {}

XmlElementRef::~XmlElementRef() {
  if (m_owned) delete m_element;
}

XmlElementRef::XmlElementRef(XmlElementRef&& other) noexcept
    : m_element(other.m_element), m_converted(std::move(other.m_converted)), m_owned(other.m_owned) {
  // The source stops owning, so its destructor leaves the element to this reference.
  other.m_element = nullptr;
  other.m_owned = false;
}

XmlElementRef& XmlElementRef::operator=(XmlElementRef&& other) noexcept {
  if (this != &other) {
    // The self-check above keeps this from deleting the very element about to be adopted.
    if (m_owned) delete m_element;
    m_element = other.m_element;
    m_converted = std::move(other.m_converted);
    m_owned = other.m_owned;
    other.m_element = nullptr;
    other.m_owned = false;
  }
  return *this;
}

const char* XmlElementRef::GetName() const { return m_element ? m_element->Value() : ""; }

XmlElementRef XmlElementRef::GetChild(const char* name) {
  if (!m_element || !name) return XmlElementRef();
  for (TiXmlElement* e = m_element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (std::strcmp(e->Value(), name) == 0) return XmlElementRef(e);
  }
  // LinkEndChild hands the new element to the parent, so the returned reference only borrows it.
  TiXmlNode* added = m_element->LinkEndChild(new TiXmlElement(name));
  return XmlElementRef(added ? added->ToElement() : nullptr);
}

int XmlElementRef::HasChild(const char* name) const {
  if (!m_element || !name) return 0;
  for (const TiXmlElement* e = m_element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (std::strcmp(e->Value(), name) == 0) return 1;
  }
  return 0;
}

XmlElementRef XmlElementRef::GetChildAt(int index) {
  if (!m_element) return XmlElementRef();
  int walked = 0;
  for (TiXmlElement* e = m_element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (walked == index) return XmlElementRef(e);
    ++walked;
  }
  // A negative index never matches and so also appends; 64 bytes hold the prefix and any int.
  char name[64];
  std::snprintf(name, sizeof(name), "unknown_index_%d", walked);
  TiXmlNode* added = m_element->LinkEndChild(new TiXmlElement(name));
  return XmlElementRef(added ? added->ToElement() : nullptr);
}

int XmlElementRef::GetChildCount() const {
  if (!m_element) return 0;
  int count = 0;
  for (const TiXmlElement* e = m_element->FirstChildElement(); e; e = e->NextSiblingElement()) ++count;
  return count;
}

const char* XmlElementRef::GetText() {
  // Reset first, so the previous result is freed even when this call returns "".
  m_converted.reset();
  const char* text = TextOf(m_element);
  if (!text) return "";
  std::string cp1251;
  if (!Utf8ToCp1251(text, &cp1251)) return "";
  m_converted.reset(new char[cp1251.size() + 1]);
  std::memcpy(m_converted.get(), cp1251.c_str(), cp1251.size() + 1);
  return m_converted.get();
}

const char* XmlElementRef::GetTextUtf8() const {
  const char* text = TextOf(m_element);
  return text ? text : "";
}

int XmlElementRef::GetInt() const {
  const char* text = TextOf(m_element);
  if (!text) return -1;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // strtoll saturates at LLONG_MAX on overflow, so "99999999999" clamps here to 2147483647; text
  // without digits gives 0.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

void XmlElementRef::AddChild(XmlElementRef& other) {
  if (!m_element || !other.m_element) return;
  if (other.m_owned) {
    m_element->LinkEndChild(other.m_element);
    // The parent now frees the element; this reference still points at it but no longer deletes
    // it.
    other.m_owned = false;
  } else {
    // An element of a document stays where it is; a copy goes here.
    m_element->InsertEndChild(*other.m_element);
  }
}

void XmlElementRef::SetText(const char* text) {
  if (!m_element) return;
  // Clear deletes every child, elements included, so references to those children no longer hold.
  m_element->Clear();
  m_element->LinkEndChild(new TiXmlText(text ? text : ""));
}

void XmlElementRef::SetInt(int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  SetText(text);
}
