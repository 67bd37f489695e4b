/*
 * Runs SplitUrl over a table of accepted and rejected URLs, checking the result, each part and the
 * port. It then tries an over-long path and checks IsSecureScheme on both schemes.
 */
#include "framework/VlxNetUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitUrl, Table) {
  const struct {
    const char* url;
    HRESULT hr;
    const char* scheme;
    const char* host;
    const char* path;
    int port;
  } cases[] = {
      {"http://updates.example.org:8080/files/setup.exe", S_OK, "http://", "updates.example.org", "/files/setup.exe", 8080},
      {"example.org", S_OK, "http://", "example.org", "/", 80},
      {"http://host10.example.org", S_OK, "http://", "host10.example.org", "/", 80},
      {"https://secure.example.org/a/b", S_OK, "https://", "secure.example.org", "/a/b", 443},
      {"HTTPS://secure.example.org:8443", S_OK, "HTTPS://", "secure.example.org", "/", 8443},
      // A colon in the path is not a port.
      {"http://example.org/page?t=12:30", S_OK, "http://", "example.org", "/page?t=12:30", 80},
      {"http://[::1]:8081/x", S_OK, "http://", "::1", "/x", 8081},
      {"http://127.0.0.1:0/", E_FAIL, "", "", "", 0},
      {"http://example.org:99999/", E_FAIL, "", "", "", 0},
      {"http://example.org:abc/", E_FAIL, "", "", "", 0},
      {"http://example.org:/", E_FAIL, "", "", "", 0},
      {"ftp://example.org/file", E_FAIL, "", "", "", 0},
      {"file:///etc/passwd", E_FAIL, "", "", "", 0},
      {"http:///nohost", E_FAIL, "", "", "", 0},
  };
  for (const auto& c : cases) {
    // Outputs start as "x" and port 1, so a case expecting empty parts and port 0 proves SplitUrl
    // cleared them.
    char scheme[VLX_URL_PART_SIZE] = "x", host[VLX_URL_PART_SIZE] = "x", path[VLX_URL_PART_SIZE] = "x";
    std::uint16_t port = 1;
    // The URL is streamed with each failure to name the case.
    EXPECT_EQ(SplitUrl(c.url, scheme, host, path, &port), c.hr) << c.url;
    EXPECT_STREQ(scheme, c.scheme) << c.url;
    EXPECT_STREQ(host, c.host) << c.url;
    EXPECT_STREQ(path, c.path) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
  }
  char scheme[VLX_URL_PART_SIZE], host[VLX_URL_PART_SIZE], path[VLX_URL_PART_SIZE];
  std::uint16_t port;
  // A 600-character path exceeds the 511 characters a part may hold.
  const std::string longPath = "http://example.org/" + std::string(600, 'p');
  EXPECT_EQ(SplitUrl(longPath.c_str(), scheme, host, path, &port), E_FAIL);
  EXPECT_TRUE(IsSecureScheme("https://"));
  EXPECT_FALSE(IsSecureScheme("http://"));
}

}  // namespace
