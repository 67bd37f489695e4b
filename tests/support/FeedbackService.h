// A scripted stand-in for the feedback web service on 127.0.0.1: decodes the
// client's form posts and lets the test answer each step.
#pragma once

#include <map>
#include <string>

#include "tests/support/LoopbackHttpServer.h"

namespace testing_support {

// The form fields of a post ("a=1&&b=2", names and values percent-encoded);
// a field named Report takes the rest of the body as it is.
inline std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  auto decode = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '%' && i + 2 < s.size()) {
        out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i] == '+' ? ' ' : s[i];
      }
    }
    return out;
  };
  std::size_t pos = 0;
  while (pos <= body.size()) {
    if (body.compare(pos, 7, "Report=") == 0) {
      fields["Report"] = body.substr(pos + 7);
      break;
    }
    std::size_t end = body.find("&&", pos);
    if (end == std::string::npos) end = body.size();
    const std::string field = body.substr(pos, end - pos);
    const std::size_t eq = field.find('=');
    if (eq != std::string::npos) fields[decode(field.substr(0, eq))] = decode(field.substr(eq + 1));
    pos = end + 2;
  }
  return fields;
}

// A service reply: status 200, the marker header of `site`, the XML body.
inline HttpReply ServiceReply(const std::string& xml, const std::string& site) {
  HttpReply reply;
  reply.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"X-AnswerFromSite", site}};
  reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml;
  return reply;
}

// <Answer> with the given children.
inline std::string Answer(const std::string& result, const std::string& nextQuery, const std::string& more = "") {
  return "<Answer><Result>" + result + "</Result><NextQuery>" + nextQuery + "</NextQuery>" + more + "</Answer>";
}

}  // namespace testing_support
