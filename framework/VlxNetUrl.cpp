/*
 * Splits an http or https URL by plain text search: the scheme runs up to "://", the authority up
 * to the next '/', and the authority then divides into host and optional port. Every part is
 * checked before any is copied into the caller's fixed buffers.
 */
#include "framework/VlxNetUrl.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool CopyPart(const std::string& part, char out[VLX_URL_PART_SIZE]) {
  // 511 characters plus the NUL fit a VLX_URL_PART_SIZE buffer; 512 do not.
  if (part.size() >= std::size_t(VLX_URL_PART_SIZE)) return false;
  std::memcpy(out, part.c_str(), part.size() + 1);
  return true;
}

}  // namespace

bool IsSecureScheme(const char* scheme) { return scheme && strcasecmp(scheme, "https://") == 0; }

HRESULT SplitUrl(const char* url, char scheme[VLX_URL_PART_SIZE], char host[VLX_URL_PART_SIZE],
                 char path[VLX_URL_PART_SIZE], std::uint16_t* port) {
  // Cleared first so every E_FAIL return leaves empty outputs.
  scheme[0] = host[0] = path[0] = '\0';
  *port = 0;
  if (!url) return E_FAIL;
  const std::string text = url;
  std::string schemeText = "http://";
  std::string rest = text;
  const std::size_t sep = text.find("://");
  if (sep != std::string::npos) {
    schemeText = text.substr(0, sep + 3);
    rest = text.substr(sep + 3);
  }
  const bool secure = strcasecmp(schemeText.c_str(), "https://") == 0;
  if (!secure && strcasecmp(schemeText.c_str(), "http://") != 0) return E_FAIL;

  // The authority ends at the first '/'; a ':' behind it belongs to the path.
  const std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  const std::string pathText = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string hostText = authority;
  std::string portText;
  bool hasPort = false;
  // "[::1]:8081" gives host "::1" and port text "8081"; any text after ']' must start with ':'.
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return E_FAIL;
    hostText = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return E_FAIL;
      portText = after.substr(1);
      hasPort = true;
    }
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string::npos) {
      hostText = authority.substr(0, colon);
      portText = authority.substr(colon + 1);
      hasPort = true;
    }
  }
  if (hostText.empty()) return E_FAIL;
  unsigned long portValue = secure ? 443 : 80;
  if (hasPort) {
    // At most five digits keeps portValue small; "99999" passes here and fails the range check.
    if (portText.empty() || portText.size() > 5) return E_FAIL;
    portValue = 0;
    for (char c : portText) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return E_FAIL;
      portValue = portValue * 10 + unsigned(c - '0');
    }
    if (portValue == 0 || portValue > 65535) return E_FAIL;
  }
  // Earlier copies may already have succeeded, so all three parts are cleared again.
  if (!CopyPart(schemeText, scheme) || !CopyPart(hostText, host) || !CopyPart(pathText, path)) {
    scheme[0] = host[0] = path[0] = '\0';
    return E_FAIL;
  }
  *port = static_cast<std::uint16_t>(portValue);
  return S_OK;
}
