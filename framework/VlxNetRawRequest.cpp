/*
 * Builds the first three lines of a raw request. Callers add the rest of the lines through
 * AddLine.
 */
#include "framework/VlxNetRawRequest.h"

#include <string>

#include "framework/VlxNetSocket.h"

VlxNetRawRequest::VlxNetRawRequest(VlxNetSocket* socket, int verb, const char* path) : m_socket(socket) {
  static const char* const kVerbs[] = {"POST", "HEAD", "GET", "DELETE"};
  // Verbs outside 0 to 3 give an empty name, so kind 9 yields " /y HTTP/1.1".
  const char* name = verb >= 0 && verb < 4 ? kVerbs[verb] : "";
  m_lines.Append((std::string(name) + " " + (path ? path : "") + " HTTP/1.1").c_str());
  m_lines.Append((std::string("Host: ") + (m_socket ? m_socket->GetHost() : "")).c_str());
  m_lines.Append("User-Agent: Orvalen");
}
