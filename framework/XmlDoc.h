// One XML document (TinyXML underneath) and a reference to its root element.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/XmlElementRef.h"
#include "platform/win32/ResultCodes.h"

class TiXmlDocument;

class XmlDoc {
 public:
  // A new document "Doc" holding one root element "DocumentRoot".
  XmlDoc();
  ~XmlDoc();
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;

  // Replaces the document by the parsed UTF-8 text; the root becomes its
  // first element, whatever its name. E_FAIL (and no root) when the text is
  // not valid UTF-8, is unparsable, has no element, or nests deeper than
  // kMaxDepth. Invalidates
  // every reference into the previous document.
  HRESULT Parse(const char* utf8);
  // Parses `length` bytes (need not be NUL-terminated; an embedded NUL ends
  // the text).
  HRESULT Parse(const char* utf8, std::size_t length);

  // Loads a UTF-8 file into the document; the root becomes its first
  // element. A file that cannot be opened leaves the document as it was.
  // Returns 0 whether or not the load worked.
  HRESULT LoadFile(const char* path);
  // Saves the document: 0, or E_FAIL when the file cannot be written.
  HRESULT SaveFile(const char* path);
  // The document printed with TinyXML's default layout. The text belongs to
  // this object and lives until the next Print or destruction.
  const char* Print(std::size_t* length = nullptr);

  XmlElementRef& GetRoot() { return m_root; }

  // Replies nest a few levels; deeper text is refused before TinyXML's
  // recursive parser could run out of stack.
  static constexpr int kMaxDepth = 64;

 private:
  XmlElementRef m_root;
  std::unique_ptr<TiXmlDocument> m_document;
  std::unique_ptr<char[]> m_printed;
};
