#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-wise text rules that must not follow the user's locale: the settings file's sections
// and keys and the open-request names match without regard to ASCII letter case only.

inline bool AfxIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline char AfxAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool AfxEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AfxAsciiLower(a[i]) != AfxAsciiLower(b[i]))
            return false;
    }
    return true;
}

// Spaces and tabs off both ends, and a carriage return off the end: a line of a text format
// written on another system.
inline std::string_view AfxTrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "1 event" / "3 events": the count and the noun, singular or plural (English).
inline std::string AfxCounted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
