// Text conversions between the service's XML (UTF-8), UTF-16 and the
// service's code page 1251.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/BaseTypes.h"

// UTF-8 -> NUL-terminated UTF-16, or null when the text is not valid UTF-8
// (a message saying why goes to the standard output).
std::unique_ptr<WCHAR[]> ConvertUtf8ToWide(const char* utf8);

// NUL-terminated UTF-16 -> NUL-terminated code page 1251; characters the
// code page lacks become '?'. Null on a malformed UTF-16 text (a message
// saying why goes to the standard output).
std::unique_ptr<char[]> ConvertWideToCp1251(const WCHAR* wide);

// The two steps at once: UTF-8 -> code page 1251 ('?' for characters the
// code page lacks). False when the text is not valid UTF-8.
bool Utf8ToCp1251(std::string_view utf8, std::string* out);

// Code page 1251 -> UTF-8 (every byte has a character, so this never fails).
std::string Cp1251ToUtf8(std::string_view cp1251);
