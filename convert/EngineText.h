// Language texts of the engine's messages.
#pragma once

#include <cstddef>

// The current language's text of `identifier`, or the identifier itself
// when there is no table or the table gives no text (so that a message
// never comes out empty).
const char* EngineText(const char* identifier);

// The text of `identifier` used as a printf format with one int argument,
// into out (size bytes). A format that does not take exactly one int
// argument is shown unfilled, so that a stray conversion in a translation
// cannot read arguments that were never passed.
void EngineFormatInt(char* out, std::size_t size, const char* identifier, int value);
// The same with one text.
void EngineFormatText(char* out, std::size_t size, const char* identifier, const char* text);
// The same with a text and a code shown as an unsigned number.
void EngineFormatTextCode(char* out, std::size_t size, const char* identifier, const char* text, unsigned code);
// The same with an int and a text.
void EngineFormatIntText(char* out, std::size_t size, const char* identifier, int value, const char* text);
