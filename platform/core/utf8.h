#pragma once

#include <string>
#include <string_view>

// Appends the UTF-8 form of c, a Unicode scalar value ([0, 0x10FFFF] without the surrogates
// 0xD800..0xDFFF): one to four bytes.
void AppendUtf8(std::string& out, char32_t c);

// True when bytes is well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// text (UTF-8) cut to at most most characters, the last of them "\u2026" when anything went.
std::string CutToCharacters(std::string_view text, std::size_t most);
