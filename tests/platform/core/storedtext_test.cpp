/*
 * Runs StoredTextToUtf8 over a table of byte strings: valid UTF-8 must come back unchanged,
 * anything else is read as Windows-1252, and the result must be valid UTF-8 either way.
 */
#include "platform/core/storedtext.h"
#include "platform/core/utf8.h"

#include <gtest/gtest.h>

TEST(TextCodec, StoredTextToUtf8) {
    struct Case { const char* name; std::string stored; std::string shown; };
    // One bad sequence sends the string to the byte-by-byte reading: ED A0 80 would encode a
    // surrogate, so it becomes U+00ED, U+00A0 and U+20AC.
    const Case cases[] = {
        {"ascii", "Mum", "Mum"},
        {"empty", "", ""},
        {"valid UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"Windows-1252 letter", "caf\xe9", "caf\xc3\xa9"},
        {"Windows-1252 euro and quotes", "\x80 \x93hi\x94", "\xe2\x82\xac \xe2\x80\x9chi\xe2\x80\x9d"},
        {"undefined byte", "a\x81z", "a\xef\xbf\xbdz"},
        {"cut sequence", "\xc3", "\xc3\x83"},
        {"overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoredTextToUtf8(c.stored), c.shown);
        EXPECT_TRUE(IsValidUtf8(StoredTextToUtf8(c.stored)));
    }
}
