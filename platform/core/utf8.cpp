/*
 * Writes, checks and shortens UTF-8, working directly on its layout of a lead byte followed by
 * continuation bytes of six bits each. Only IsValidUtf8 checks its input; the other two take a
 * scalar value or well-formed text as given.
 */
#include "platform/core/utf8.h"

#include <cstdint>

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t c;
        // 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences need no such check
        // further down.
        if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; c = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; c = b & 0x07; }
        else return false;
        // Must come before the loop, which reads len - 1 bytes ahead.
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cb = static_cast<std::uint8_t>(bytes[i + k]);
            if ((cb & 0xC0) != 0x80) return false;
            c = (c << 6) | (cb & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string CutToCharacters(std::string_view text, std::size_t most) {
    if (most == 0) return {};
    std::size_t characters = 0, keep = 0;  // keep: the bytes of the first most - 1 characters
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // a continuation byte
        // The cut point is noted at character number most but used only if another follows, so a
        // text of exactly most characters stays whole. "abcd" with most 3 keeps "ab" and adds the
        // ellipsis.
        if (++characters == most) keep = i;
        if (characters > most) return std::string(text.substr(0, keep)) + "\u2026";
    }
    return std::string(text);
}
