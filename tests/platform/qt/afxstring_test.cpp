/*
 * Tests the string helpers that stand in for their MFC namesakes, and the conversion between 8-bit
 * text and QString. Formatting, field extraction and conversion are checked by passing values in
 * and comparing results. Loading strings also depends on a registered loader, which is shared
 * state, so that test installs its own and removes it at the end.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/core/afxstring.h"
#include "platform/qt/qstringconv.h"

namespace {
TEST(FormatString, ReplacesEveryPlaceholderOnce) {
    struct Case {
        const char* name;
        const char* format;
        const char* arg;
        const char* expected;
    };
    const Case cases[] = {
        {"one placeholder", "Save changes to %1?", "a.evt", "Save changes to a.evt?"},
        {"two placeholders", "%1 and %1", "x", "x and x"},
        {"none", "Unexpected file format.", "x", "Unexpected file format."},
        {"argument holding %1 is not expanded again", "[%1]", "%1%1", "[%1%1]"},
        {"%2 is not %1", "%2 %1", "x", "%2 x"},
        {"empty argument", "%1 was not found.", "", " was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxFormatString1(c.format, c.arg), c.expected);
    }
    // The %2 brought in by the first argument stays as text: placeholders are found in the format
    // only, not in what was inserted.
    EXPECT_EQ(AfxFormatString2("%2 then %1", "%2", "b"), "b then %2");
}

TEST(ExtractSubString, DocumentStringFields) {
    // Fields are separated by newlines and counted from 0. The two newlines in a row make field 1
    // empty but present, so extracting it still succeeds.
    const std::string doc = "Yorvel32\n\nEvents\nEvents Files (*.evt)\n.EVT\nYorvel32.Document\nEvents Document";
    const char* expected[] = {"Yorvel32", "", "Events", "Events Files (*.evt)", ".EVT", "Yorvel32.Document",
                              "Events Document"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // The old content shows that each call replaces the field, even with an empty one.
        std::string field = "stale";
        EXPECT_TRUE(AfxExtractSubString(field, doc, i));
        EXPECT_EQ(field, expected[i]);
    }
    // Index 7 is one past the last field: the call fails and also clears the output, so no stale
    // text is left behind.
    std::string field = "stale";
    EXPECT_FALSE(AfxExtractSubString(field, doc, 7));
    EXPECT_EQ(field, "");
    EXPECT_FALSE(AfxExtractSubString(field, doc, -1));
    // A prompt without a tip: the tip is missing, not empty.
    EXPECT_TRUE(AfxExtractSubString(field, "Open this document", 0));
    EXPECT_FALSE(AfxExtractSubString(field, "Open this document", 1));
}

// Id 2 is a string that exists but is empty, other ids above it give null for a missing one;
// AfxLoadString must tell the two apart by its return value.
const char* TwoStrings(unsigned id) {
    switch (id) {
    case 1: return "one";
    case 2: return "";
    default: return nullptr;
    }
}

TEST(LoadString, GoesThroughTheRegisteredLoader) {
    AfxSetStringLoader(&TwoStrings);
    std::string s = "stale";
    EXPECT_TRUE(AfxLoadString(1, s));
    EXPECT_EQ(s, "one");
    EXPECT_TRUE(AfxLoadString(2, s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(AfxLoadString(3, s));
    EXPECT_EQ(s, "");
    // With no loader registered even id 1, found a moment ago, fails. This also leaves no pointer
    // to the test's function for later tests.
    AfxSetStringLoader(nullptr);
    EXPECT_FALSE(AfxLoadString(1, s));
}

TEST(TextCodec, EightBitTextIsShownAsUtf8OrWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        QString shown;
    };
    // A lone FC is not valid UTF-8, so it is read as Windows-1252 and gives the same text as the
    // two bytes C3 BC.
    const Case cases[] = {
        {"ASCII", "Mum", "Mum"},
        {"valid UTF-8", "M\xC3\xBCller", QString::fromUtf8("M\xC3\xBCller")},
        {"Windows-1252 u umlaut", "M\xFCller", QString::fromUtf8("M\xC3\xBCller")},
        {"Windows-1252 euro and quotes", "\x80 \x93x\x94", QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D")},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", QString::fromUtf8("\xC3\x80\xC2\xAF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxToQString(c.bytes), c.shown);
    }
    // What the user types goes back as UTF-8.
    EXPECT_EQ(AfxFromQString(QString::fromUtf8("M\xC3\xBCller")), "M\xC3\xBCller");
}
}  // namespace
