#pragma once

#include <string>
#include <string_view>

namespace interchange {

// Text in the named character set as UTF-8. No name, or one iconv does not know, takes the
// bytes as UTF-8 where they are valid and as Windows-1252 otherwise; so does text that is not
// valid in the set it names.
std::string ToUtf8(std::string_view bytes, std::string_view charset);

// Quoted-printable decoding; "=" before a line end joins the lines, a malformed escape stays.
std::string DecodeQuotedPrintable(std::string_view text);

// An event's message is one line: control characters (line breaks among them) become spaces.
std::string OneLine(std::string text);

}  // namespace interchange
