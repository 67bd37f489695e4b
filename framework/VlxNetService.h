// Where the feedback web service lives. The build sets the service address
// and the site name its replies must carry; an empty address means there is
// no service: nothing is ever sent. The program's start code may point the
// client elsewhere from the settings file (section Net, keys ServiceHost and
// ServicePort) through SetServiceEndpoint, which is also how tests reach a
// server on 127.0.0.1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/ResultCodes.h"

struct VlxServiceEndpoint {
  char host[512] = {};       // empty: no service
  std::uint16_t port = 80;   // 443 for https
  bool secure = false;
};

// The endpoint in use: the build setting (a host name, or a URL such as
// "https://host:port") unless SetServiceEndpoint replaced it.
VlxServiceEndpoint GetServiceEndpoint();
// Replaces the endpoint (`address` as for the build setting; empty = no
// service). E_FAIL, leaving the endpoint unchanged, for an address that is
// no host or http/https URL. `port` 0 keeps the address's own port.
HRESULT SetServiceEndpoint(const char* address, std::uint16_t port);
// The site name a reply's "X-AnswerFromSite" header must carry.
const char* GetServiceSiteName();
// Whether a reply's header block (CR LF line ends) carries the line
// "X-AnswerFromSite: <site>" (the name in any case, the site exactly).
bool HasServiceMarker(const std::string& headers, const char* site);

// Whether `host` is the service's own host or one listed in the build's
// allowed redirect hosts.
bool IsAllowedServiceHost(const char* host);

// Whether a reply of the service, received over https when `fromSecure`,
// may send the client (its report, log and identity, or its download) to
// host:port over https when `secure`: never from https to plain http, and
// only to the service's own host and port or to a host listed in the
// build's allowed redirect hosts (any port).
bool IsAllowedServiceTarget(const char* host, std::uint16_t port, bool secure, bool fromSecure);
