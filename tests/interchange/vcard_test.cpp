#include <string>
#include <vector>

#include "tests/interchange/fixture.h"

using interchange::EventRecord;
using interchange::ImportResult;
using interchange::ReadContactsOrCalendar;

namespace {

constexpr DateCode kToday = 20240601;

struct CardFile {
    const char* file;
    std::vector<EventRecord> events;
    std::size_t unreadable, withoutDate, invalidDates;
};

void PrintTo(const CardFile& c, std::ostream* os) { *os << c.file; }

class VCardFiles : public testing::TestWithParam<CardFile> {};

TEST_P(VCardFiles, GiveTheirEventsAndCounts) {
    const CardFile& c = GetParam();
    const ImportResult r = ReadContactsOrCalendar(ReadFixture(c.file), kToday);
    EXPECT_EQ(r.kind, ImportResult::Kind::contacts);
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(r.unreadable, c.unreadable);
    EXPECT_EQ(r.withoutDate, c.withoutDate);
    EXPECT_EQ(r.invalidDates, c.invalidDates);
    EXPECT_EQ(r.otherRecurrences + r.pastAlarms, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AddressBooks, VCardFiles,
    testing::Values(
        // Quoted-printable with a soft line break, UTF-8, Latin-1 and Windows-1252, N without
        // FN, a photo's base64 lines written without indent.
        CardFile{"v21_quoted_printable.vcf",
                 {{0, 19700315, "Jürgen Müller"}, {0, 19881224, "Renée Lefèvre"}, {1, 19990909, "Søren François"}},
                 0, 0, 0},
        // Escapes, VALUE=date, a folded name, a date-time kept as written, N and ORG as the
        // name, a card without a name, a card without a date.
        CardFile{"v30_shapes.vcf",
                 {{0, 19850704, "Smith, Anna; Jr."},
                  {1, 20100612, "Smith, Anna; Jr."},
                  {0, 19900131, "Bartholomew Fitzgerald-Worthington of the Long Folded Name"},
                  {1, 20000505, "Thi Nguyen"},
                  {1, 20010606, "Thi Nguyen"},
                  {0, 19501010, "Acme Widgets"}},
                 0, 1, 0},
        // Dates without a year, 29 February, a date-time with an offset that would cross
        // midnight in UTC.
        CardFile{"v40_shapes.vcf",
                 {{3, 20000229, "Zoë Ångström (birthday)"},
                  {3, 20001201, "Zoë Ångström (anniversary)"},
                  {0, 19920229, "Ravi Patel"},
                  {1, 20150930, "Ravi Patel"}},
                 0, 0, 0},
        // Apple's omitted year and labelled dates (only the anniversary label counts), the
        // phone's custom events (kinds 3 and 1; kind 2 and other rows ignored).
        CardFile{"apple_android.vcf",
                 {{3, 20000821, "Johnny Appleseed (birthday)"},
                  {1, 20050917, "Johnny Appleseed"},
                  {0, 19751102, "Chidi Okafor"},
                  {1, 20020420, "Chidi Okafor"}},
                 0, 0, 0},
        // A card cut short and a garbage card are skipped, impossible dates counted, and the
        // cards around them still read.
        CardFile{"damaged_between_good.vcf",
                 {{0, 19600101, "Before"}, {0, 19640404, "After"}}, 2, 0, 2}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(VCardText, LineEndsAndFoldsAsWritten) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n  Lee\r\nBDAY:19800101\r\nEND:VCARD\r\n", "Ann Lee"},
        {"BEGIN:VCARD\rVERSION:3.0\rFN:Ann\r\tLee\rBDAY:19800101\rEND:VCARD\r", "AnnLee"},
        {"begin:vcard\nversion:2.1\nfn:Ann\n Lee\nbday:19800101\nend:vcard", "Ann Lee"},
        {"\xEF\xBB\xBF" "BEGIN:VCARD\nVERSION:3.0\nFN:Caf\xE9\nBDAY:19800101\nEND:VCARD\n", "Café"},
        {"BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=WINDOWS-1252:\x80 Euro\nBDAY:19800101\nEND:VCARD\n", "€ Euro"},
        {"BEGIN:VCARD\nVERSION:3.0\nFN:Line\\nBreak\nBDAY:19800101\nEND:VCARD\n", "Line Break"},
    };
    for (const Case& c : cases) {
        const ImportResult r = ReadContactsOrCalendar(c.text, kToday);
        ASSERT_EQ(r.events.size(), 1u) << c.text;
        EXPECT_EQ(r.events[0], (EventRecord{0, 19800101, c.message})) << c.text;
    }
}

// A value that ends in a backslash escapes nothing: the backslash stays as written.
TEST(VCardText, NameEndingInABackslash) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"N:Smith\\", "Smith\\"},
        {"N:Smith;Anna\\", "Anna\\ Smith"},
        {"N:\\", "\\"},
        {"N:;\\", "\\"},
        {"ORG:Acme\\", "Acme\\"},
        {"ORG:Acme;Sales\\", "Acme"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("BEGIN:VCARD\nVERSION:3.0\n") + c.line + "\nBDAY:19800101\nEND:VCARD\n";
        const ImportResult r = ReadContactsOrCalendar(text, kToday);
        ASSERT_EQ(r.events.size(), 1u) << c.line;
        EXPECT_EQ(r.events[0], (EventRecord{0, 19800101, c.message})) << c.line;
    }
}

TEST(VCardText, DateShapes) {
    struct Case {
        const char* bday;
        int type;
        DateCode code;  // 0: counted as impossible, -1: counted as text, not a date
    } cases[] = {
        {"BDAY:1980-02-29", 0, 19800229},   {"BDAY:19810229", 0, 0},
        {"BDAY:--0431", 0, 0},              {"BDAY:--02-29", 3, 20000229},
        {"BDAY:1980-04-31", 0, 0},          {"BDAY:1980-00-10", 0, 0},
        {"BDAY:1980-12-00", 0, 0},          {"BDAY:tomorrow", 0, -1},
        {"BDAY:circa 1800", 0, -1},         {"BDAY:1980", 0, -1},
        {"BDAY:1980-12-24T00:00:00-0800", 0, 19801224},
        {"BDAY;VALUE=DATE:20011111", 0, 20011111},
        {"BDAY:1604-03-05", 0, 16040305},  // 1604 is a year unless the flag says otherwise
    };
    for (const Case& c : cases) {
        const std::string text = std::string("BEGIN:VCARD\nVERSION:3.0\nFN:X\n") + c.bday + "\nEND:VCARD\n";
        const ImportResult r = ReadContactsOrCalendar(text, kToday);
        if (c.code <= 0) {
            EXPECT_TRUE(r.events.empty()) << c.bday;
            EXPECT_EQ(r.invalidDates, c.code == 0 ? 1u : 0u) << c.bday;
            EXPECT_EQ(r.notDates, c.code == 0 ? 0u : 1u) << c.bday;
            EXPECT_EQ(r.withoutDate, 0u) << c.bday;
            EXPECT_EQ(r.skippedNames, std::vector<std::string>{"X"}) << c.bday;
        } else {
            ASSERT_EQ(r.events.size(), 1u) << c.bday;
            EXPECT_EQ(r.events[0].type, c.type) << c.bday;
            EXPECT_EQ(r.events[0].dateCode, c.code) << c.bday;
        }
    }
}

TEST(Sources, KindIsToldByContent) {
    EXPECT_EQ(ReadContactsOrCalendar("", kToday).kind, ImportResult::Kind::unknown);
    EXPECT_EQ(ReadContactsOrCalendar("FN:Nobody\nBDAY:19800101\n", kToday).kind, ImportResult::Kind::unknown);
    EXPECT_EQ(ReadContactsOrCalendar("\n\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", kToday).kind,
              ImportResult::Kind::calendar);
    EXPECT_EQ(ReadContactsOrCalendar("BEGIN:VCARD\nEND:VCARD\n", kToday).kind, ImportResult::Kind::contacts);
}

}  // namespace

namespace {

std::string Card(const std::string& lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n"; }

// A labelled date takes the first label of its group, whatever the case of the group's name
// and wherever in the card the label stands.
TEST(VCardText, LabelledDatesFindTheirLabel) {
    const std::string card = Card(
        "FN:Ann\r\n"
        "ITEM2.X-ABLabel:_$!<Anniversary>!$_\r\n"
        "item1.X-ABDATE:2001-01-01\r\nitem2.X-ABDATE:2002-02-02\r\nitem3.X-ABDATE:2003-03-03\r\n"
        "item4.X-ABDATE:2004-04-04\r\nX-ABDATE:2005-05-05\r\n"
        "item1.X-ABLabel:Other\r\nitem1.X-ABLabel:Anniversary\r\n"
        "item3.X-ABLabel:anniversary\r\nitem2.X-ABLabel:Other\r\n");
    const ImportResult r = ReadContactsOrCalendar(card, kToday);
    EXPECT_EQ(r.events, (std::vector<EventRecord>{{1, 20020202, "Ann"}, {1, 20030303, "Ann"}}));
}

// Cards that give nothing are named in the result, the first ten of them; a card without a
// name is counted among the skipped all the same.
TEST(VCardText, SkippedCardsAreNamed) {
    std::string book = Card("FN:Dated\r\nBDAY:19800101\r\n") + Card("FN:No Date\r\n") +
                       Card("FN:Text Date\r\nBDAY:circa 1800\r\n") + Card("FN:Bad Date\r\nBDAY:1980-02-30\r\n") +
                       Card("BDAY:19800101\r\n") + "BEGIN:VCARD\r\nFN:Broken\r\nBDAY:19800101\r\n\x01\r\nEND:VCARD\r\n" +
                       "BEGIN:VCARD\r\nFN:Cut Short\r\n";
    ImportResult r = ReadContactsOrCalendar(book, kToday);
    EXPECT_EQ(r.events, (std::vector<EventRecord>{{0, 19800101, "Dated"}}));
    EXPECT_EQ(r.skippedNames, (std::vector<std::string>{"No Date", "Text Date", "Bad Date", "Broken", "Cut Short"}));
    EXPECT_EQ(r.skipped, 6u);
    EXPECT_EQ(r.withoutDate, 1u);
    EXPECT_EQ(r.notDates, 1u);
    EXPECT_EQ(r.invalidDates, 1u);
    EXPECT_EQ(r.unreadable, 2u);

    book.clear();
    for (int i = 0; i < 15; ++i) book += Card("FN:Card " + std::to_string(i) + "\r\n");
    r = ReadContactsOrCalendar(book, kToday);
    EXPECT_EQ(r.skipped, 15u);
    ASSERT_EQ(r.skippedNames.size(), interchange::kSkippedNamesShown);
    EXPECT_EQ(r.skippedNames.back(), "Card 9");

    // A name of a megabyte stands in the result line cut short.
    r = ReadContactsOrCalendar(Card("FN:" + std::string(1 << 20, 'x') + "\r\n"), kToday);
    ASSERT_EQ(r.skippedNames.size(), 1u);
    EXPECT_EQ(r.skippedNames[0], std::string(interchange::kSkippedNameCharacters - 1, 'x') + "\u2026");
}

// A card whose dates would copy a long name many times over its own size is a flood, not a
// contact: it gives nothing and counts as unreadable, and the cards around it still read.
TEST(VCardText, DateFloodIsUnreadable) {
    std::string dates;
    for (int i = 0; i < 2000; ++i) dates += "BDAY:" + std::to_string(18000101 + i * 10000) + "\r\n";
    const std::string book = Card("FN:Before\r\nBDAY:19800101\r\n") +
                             Card("FN:" + std::string(10000, 'x') + "\r\n" + dates) + Card("FN:After\r\nBDAY:19800101\r\n");
    const ImportResult r = ReadContactsOrCalendar(book, kToday);
    EXPECT_EQ(r.events, (std::vector<EventRecord>{{0, 19800101, "Before"}, {0, 19800101, "After"}}));
    EXPECT_EQ(r.unreadable, 1u);
}

}  // namespace
