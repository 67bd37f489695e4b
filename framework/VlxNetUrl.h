// Splitting of the URLs the web service hands out.
#pragma once

#include <cstdint>

#include "platform/win32/ResultCodes.h"

// Texts of SplitUrl are this long, NUL included.
constexpr int VLX_URL_PART_SIZE = 512;

// Splits `url` into scheme ("http://" or "https://", as written), host,
// path (from the first '/' after the host; "/" when there is none) and
// port (written after the host as ":<n>", else 80 for http and 443 for
// https). A URL without "://" is http. An IPv6 host is written in brackets
// and returned without them. Outputs are cleared first. E_FAIL for another
// scheme, an empty host, a port that is no number from 1 to 65535, or a
// part longer than 511 characters.
HRESULT SplitUrl(const char* url, char scheme[VLX_URL_PART_SIZE], char host[VLX_URL_PART_SIZE],
                 char path[VLX_URL_PART_SIZE], std::uint16_t* port);

// True for the scheme text of an https URL.
bool IsSecureScheme(const char* scheme);
