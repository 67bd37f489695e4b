// The text of a raw HTTP request, line by line, for a socket's host.
#pragma once

#include "framework/VlxMemoryContainer.h"

class VlxNetSocket;

class VlxNetRawRequest {
 public:
  enum Verb { kPost = 0, kHead = 1, kGet = 2, kDelete = 3 };
  // Starts the text: the request line ("<verb> <path> HTTP/1.1"; an unknown
  // verb kind gives an empty verb), "Host: <the socket's host>" and
  // "User-Agent: Orvalen", each one chunk without line end.
  VlxNetRawRequest(VlxNetSocket* socket, int verb, const char* path);
  ~VlxNetRawRequest() { m_lines.Clear(); }
  // Appends one more line.
  HRESULT AddLine(const char* text) { return m_lines.Append(text ? text : ""); }
  const VlxMemoryContainer& GetLines() const { return m_lines; }

 private:
  VlxNetSocket* m_socket;
  VlxMemoryContainer m_lines;
};
