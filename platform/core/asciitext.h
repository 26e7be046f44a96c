#pragma once

#include <cstddef>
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
