// Addresses come from the service's replies (redirects, the installer):
// any text must split into parts that fit their buffers, or be refused.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/VlxNetService.h"
#include "framework/VlxNetUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);  // stops at a NUL when used as C text
  char scheme[VLX_URL_PART_SIZE], host[VLX_URL_PART_SIZE], path[VLX_URL_PART_SIZE];
  std::uint16_t port = 0;
  if (FAILED(SplitUrl(url.c_str(), scheme, host, path, &port))) return 0;
  for (const char* part : {scheme, host, path})
    if (std::strlen(part) >= VLX_URL_PART_SIZE) __builtin_trap();
  if (host[0] == '\0' || port == 0 || path[0] != '/') __builtin_trap();
  IsAllowedServiceTarget(host, port, IsSecureScheme(scheme), true);
  HasServiceMarker(url, "orvalen");
  return 0;
}
