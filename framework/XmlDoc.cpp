#include "framework/XmlDoc.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace {

// The deepest element nesting of the text, counted over its tags. It is an
// upper bound: comments, CDATA and declarations are skipped, and an
// unbalanced text only ever counts deeper than TinyXML would go.
int NestingDepth(const char* p, const char* end) {
  int depth = 0;
  int deepest = 0;
  while (p < end) {
    if (*p != '<') {
      ++p;
      continue;
    }
    const std::size_t left = std::size_t(end - p);
    auto skipTo = [&](const char* close) {
      const std::size_t n = std::strlen(close);
      const char* q = p;
      while (q + n <= end && std::memcmp(q, close, n) != 0) ++q;
      p = q + n <= end ? q + n : end;
    };
    if (left >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      skipTo("-->");
    } else if (left >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
      skipTo("]]>");
    } else if (left >= 2 && (p[1] == '!' || p[1] == '?')) {
      skipTo(">");
    } else if (left >= 2 && p[1] == '/') {
      if (depth > 0) --depth;
      skipTo(">");
    } else {
      const char* tag = p;
      skipTo(">");
      const bool selfClosing = p - tag >= 3 && p[-1] == '>' && p[-2] == '/';
      if (!selfClosing && ++depth > deepest) deepest = depth;
    }
  }
  return deepest;
}

// Strict UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
// TinyXML steps over a multi-byte character by its lead byte alone, so a
// truncated sequence would walk it past the end of the text.
bool IsValidUtf8(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < len) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

XmlDoc::XmlDoc() : m_document(new TiXmlDocument("Doc")) {
  TiXmlNode* root = m_document->InsertEndChild(TiXmlElement("DocumentRoot"));
  m_root = XmlElementRef(root ? root->ToElement() : nullptr);
}

XmlDoc::~XmlDoc() = default;

HRESULT XmlDoc::Parse(const char* utf8) { return Parse(utf8, utf8 ? std::strlen(utf8) : 0); }

HRESULT XmlDoc::Parse(const char* utf8, std::size_t length) {
  m_root = XmlElementRef();
  m_document->Clear();
  if (!utf8) return E_FAIL;
  // TinyXML wants a NUL-terminated text; a reply is not necessarily one.
  const std::string text(utf8, strnlen(utf8, length));
  if (!IsValidUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size())) return E_FAIL;
  if (NestingDepth(text.data(), text.data() + text.size()) > kMaxDepth) return E_FAIL;
  m_document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  TiXmlElement* first = m_document->FirstChildElement();
  if (!first) return E_FAIL;
  m_root = XmlElementRef(first);
  return S_OK;
}

HRESULT XmlDoc::LoadFile(const char* path) {
  // Loading replaces every element, the old root included; the root
  // reference must not be left pointing at freed memory.
  m_root = XmlElementRef();
  m_document->LoadFile(path, TIXML_ENCODING_UTF8);
  m_root = XmlElementRef(m_document->FirstChildElement());
  return S_OK;
}

HRESULT XmlDoc::SaveFile(const char* path) { return m_document->SaveFile(path) ? S_OK : E_FAIL; }

const char* XmlDoc::Print(std::size_t* length) {
  TiXmlPrinter printer;
  m_document->Accept(&printer);
  const std::size_t n = printer.Size();
  m_printed.reset(new char[n + 1]);
  std::memcpy(m_printed.get(), printer.CStr(), n);
  m_printed[n] = '\0';
  if (length) *length = n;
  return m_printed.get();
}
