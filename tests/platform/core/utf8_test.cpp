/*
 * Tests AppendUtf8 in two passes: a table with exact bytes at the limits of each encoded length,
 * then a sweep over the whole code space that checks only length and validity through IsValidUtf8.
 */
#include "platform/core/utf8.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

TEST(Utf8, AppendUtf8AtTheEdgesOfEachLength) {
    struct Case { const char* name; char32_t c; std::string bytes; };
    // The zero case gives its length explicitly, because a "\0" literal would convert to an empty
    // std::string.
    const Case cases[] = {
        {"U+0000", 0x0000, std::string(1, '\0')},
        {"U+007F, last of one byte", 0x007F, "\x7F"},
        {"U+0080, first of two", 0x0080, "\xC2\x80"},
        {"U+00E9", 0x00E9, "\xC3\xA9"},
        {"U+07FF, last of two", 0x07FF, "\xDF\xBF"},
        {"U+0800, first of three", 0x0800, "\xE0\xA0\x80"},
        {"U+20AC", 0x20AC, "\xE2\x82\xAC"},
        {"U+D7FF, below the surrogates", 0xD7FF, "\xED\x9F\xBF"},
        {"U+E000, above the surrogates", 0xE000, "\xEE\x80\x80"},
        {"U+FFFF, last of three", 0xFFFF, "\xEF\xBF\xBF"},
        {"U+10000, first of four", 0x10000, "\xF0\x90\x80\x80"},
        {"U+1F600", 0x1F600, "\xF0\x9F\x98\x80"},
        {"U+10FFFF, the last", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a non-empty string proves that the bytes are appended and earlier content
        // survives.
        std::string out = "x";
        AppendUtf8(out, c.c);
        EXPECT_EQ(out, "x" + c.bytes);
    }
}

// Every scalar value encodes to well-formed UTF-8 of the length its range calls for.
TEST(Utf8, EveryScalarValueEncodesToValidUtf8) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string out;
        AppendUtf8(out, c);
        const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (out.size() != length || !IsValidUtf8(out)) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
            // Stops at the first failure, so that a broken range doesn't report thousands of
            // values.
            break;
        }
    }
}
