/*
 * Keeps the process-wide service endpoint and answers the host, target and header checks that
 * decide where the feedback client may send data. The endpoint is built once from the build's
 * address on first use and is replaced only through SetServiceEndpoint. Every read and write of
 * the endpoint happens under g_lock.
 */
#include "framework/VlxNetService.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/VlxNetUrl.h"

// Set by the build (framework/CMakeLists.txt).
#ifndef ORVALEN_SERVICE_HOST
#define ORVALEN_SERVICE_HOST ""
#endif
#ifndef ORVALEN_SERVICE_SITE
#define ORVALEN_SERVICE_SITE "orvalen"
#endif
#ifndef ORVALEN_SERVICE_REDIRECT_HOSTS
#define ORVALEN_SERVICE_REDIRECT_HOSTS ""
#endif

namespace {

std::mutex g_lock;

bool Parse(const char* address, VlxServiceEndpoint* out) {
  *out = VlxServiceEndpoint();
  if (!address || !*address) return true;  // no service
  char scheme[VLX_URL_PART_SIZE], host[VLX_URL_PART_SIZE], path[VLX_URL_PART_SIZE];
  std::uint16_t port = 0;
  if (FAILED(SplitUrl(address, scheme, host, path, &port))) return false;
  std::snprintf(out->host, sizeof(out->host), "%s", host);
  out->port = port;
  out->secure = IsSecureScheme(scheme);
  return true;
}

VlxServiceEndpoint& Current() {
  // Built once, on first use. Callers hold g_lock around every access except this initialisation.
  static VlxServiceEndpoint endpoint = [] {
    VlxServiceEndpoint e;
    Parse(ORVALEN_SERVICE_HOST, &e);
    return e;
  }();
  return endpoint;
}

}  // namespace

VlxServiceEndpoint GetServiceEndpoint() {
  std::lock_guard<std::mutex> lock(g_lock);
  return Current();
}

HRESULT SetServiceEndpoint(const char* address, std::uint16_t port) {
  VlxServiceEndpoint e;
  if (!Parse(address, &e)) return E_FAIL;
  // The port override applies only when there is a host, so an empty address with a port still
  // means no service.
  if (port != 0 && e.host[0]) e.port = port;
  std::lock_guard<std::mutex> lock(g_lock);
  Current() = e;
  return S_OK;
}

const char* GetServiceSiteName() { return ORVALEN_SERVICE_SITE; }

namespace {

bool IsListedRedirectHost(const char* host) {
  const std::string list = ORVALEN_SERVICE_REDIRECT_HOSTS;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(",; ", start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    // Items are split on commas, semicolons and spaces, and empty items are skipped. For example,
    // "a.org, b.org" yields "a.org", an empty item, then "b.org".
    if (!item.empty() && strcasecmp(item.c_str(), host) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool IsAllowedServiceHost(const char* host) {
  if (!host || !*host) return false;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    const VlxServiceEndpoint& e = Current();
    // Any port is accepted here. IsAllowedServiceTarget is the check that compares ports.
    if (e.host[0] && strcasecmp(e.host, host) == 0) return true;
  }
  return IsListedRedirectHost(host);
}

bool IsAllowedServiceTarget(const char* host, std::uint16_t port, bool secure, bool fromSecure) {
  // The https-to-http rule is checked first, so it holds even for listed redirect hosts.
  if (!host || !*host || (fromSecure && !secure)) return false;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    const VlxServiceEndpoint& e = Current();
    // For example, with the endpoint service.example.org:443, "SERVICE.example.org" on port 443
    // passes and port 8443 fails.
    if (e.host[0] && strcasecmp(e.host, host) == 0 && e.port == port) return true;
  }
  return IsListedRedirectHost(host);
}

bool HasServiceMarker(const std::string& headers, const char* site) {
  static const char kName[] = "X-AnswerFromSite:";
  const std::size_t nameLen = sizeof(kName) - 1;
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(start, end - start);
    // A match needs exactly one space after the colon and then the site to the line's end.
    // "X-AnswerFromSite:orvalen" and "X-AnswerFromSite: orvalenx" both fail.
    if (line.size() > nameLen && strncasecmp(line.c_str(), kName, nameLen) == 0 && line[nameLen] == ' ' &&
        line.compare(nameLen + 1, std::string::npos, site) == 0) {
      return true;
    }
    // Skips the CR LF. After the last line, start passes the end and the loop stops.
    start = end + 2;
  }
  return false;
}
