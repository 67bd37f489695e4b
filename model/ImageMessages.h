// The user-level messages of image loading and reloading: a language text
// used as a printf format, shown through the host under the error title.
// Without a language text the identifier and the value are shown, so a
// message is never lost.
#pragma once

#include <cstdint>

class ImageLoadHost;

// The text with one string (a file name, a list of files): format "s".
void ShowImageMessage(ImageLoadHost& host, const char* identifier, const char* value);
// The text with a result code: format "d" (the texts show it as %08x).
void ShowImageCodeMessage(ImageLoadHost& host, const char* identifier, std::int32_t code);
