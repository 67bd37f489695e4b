// The project save's and load's user-level messages, filled in from the
// language texts and shown through the host with the error caption.
#pragma once

#include <cstdint>

class ProjectFileHost;

// The text identified by `identifier` used as a printf format with the
// file name (formats "s"), or with the file name and a number ("sd").
// Without a language text the identifier and the values are shown.
void ShowProjectMessage(ProjectFileHost& host, const char* identifier, const char* fileName);
void ShowProjectMessage(ProjectFileHost& host, const char* identifier, const char* fileName, std::int32_t number);
// As above with a result code, which the language text shows in
// hexadecimal; without a language text it is shown as eight hexadecimal
// digits too, never as a negative number.
void ShowProjectFileCodeMessage(ProjectFileHost& host, const char* identifier, const char* fileName,
                                std::uint32_t code);
// The text used as a format with a number alone ("d").
void ShowProjectCodeMessage(ProjectFileHost& host, const char* identifier, std::int32_t number);
