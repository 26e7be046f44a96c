/*
 * Checks how SerializeEventFile and ReadEventFile turn a CEventList into event file bytes and
 * back, against fixture files and against bytes built by hand. A file is a header string, a marker
 * byte, a 32-bit count and then the records, each a type, a date and a length-prefixed message.
 * Most checks build bytes, pass them through Load and compare Records of the list with
 * AddedOneByOne of the expected events. A next occurrence depends on the current day, so expected
 * and actual lists must be built under the same test date.
 */
#include "model/eventfile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "tests/support/alloctrack.h"
#include "tests/support/archivefailure.h"
#include "tests/support/testenv.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// With this day, 15 March has already passed, so a birthday of 19600315 next falls on 19970315. An
// alarm of 19960531 is past and dropped, while one of 19960601 still counts.
constexpr DateCode kToday = 19960601;

using Record = std::tuple<std::int32_t, DateCode, DateCode, std::string>;  // type, date, next, message

// Copies each message into a string of its own, so a snapshot taken before a load stays valid for
// comparison whatever the list does afterwards.
std::vector<Record> Records(const CEventList& list) {
    std::vector<Record> out;
    for (const EventEntry& e : list) out.emplace_back(e.m_nType, e.m_nDateCode, e.m_nNextCode, e.m_strMessage);
    return out;
}

// What the same events give when added one by one: the rule the file reader must follow.
std::vector<Record> AddedOneByOne(const std::vector<CEventList::NewEvent>& events) {
    // Goes through AddEvent, so past alarms drop out of the expectation too, and equal next codes
    // keep the order of the events given.
    CEventList list;
    for (const auto& e : events) list.AddEvent(e.type, e.dateCode, e.message);
    return Records(list);
}

std::string Filler(std::size_t n) {
    // The pattern the fixture script writes.
    static const std::string kPattern = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Whole patterns of 36 characters are appended and the surplus is cut off: for 254, eight
    // rounds give 288 characters, which are then trimmed. Zero gives an empty string.
    std::string s;
    while (s.size() < n) s += kPattern;
    s.resize(n);
    return s;
}

// SerializeEventFile both writes and reads, and the archive it gets decides which: a byte vector
// to fill here, a span of constant bytes in Load. That is why the list is not const.
Bytes Save(CEventList& list) {
    Bytes out;
    CArchive ar(out);
    EXPECT_EQ(SerializeEventFile(ar, list), EventFileResult::ok);
    ar.Close();
    return out;
}

// The two ways a file reaches the reader: bytes in memory, or a real file in blocks.
enum class Source { memory, file };
const Source kSources[] = {Source::memory, Source::file};

// The test date is global state that outlives a test, so TearDown has to clear it or later tests
// would run on the wrong day.
class EventFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(kToday); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    // Reads bytes into list; an archive failure comes back as its cause.
    EventFileResult Load(Source source, std::span<const std::uint8_t> bytes, CEventList& list,
                         CArchiveException::Cause* failure = nullptr, std::uint64_t* left = nullptr) {
        // Stays ok when the read throws, because the assignment inside the lambda is then never
        // reached. A caller expecting a failure must therefore look at the cause, not at the
        // returned result.
        EventFileResult result = EventFileResult::ok;
        auto read = [&](CArchive& ar) {
            // Reset here, after the input has been built and written out, so that only the
            // reader's own allocations count towards the largest one.
            ResetLargestAllocation();
            const CArchiveException::Cause cause = ArchiveFailure([&] { result = SerializeEventFile(ar, list); });
            // A caller that passes no failure pointer is saying that the read must not throw, and
            // that is checked on its behalf.
            if (failure) *failure = cause;
            else EXPECT_EQ(cause, CArchiveException::none);
            // Asked while the archive is still open, and also after a refusal or an exception, so
            // a test can tell how far the reader got.
            if (left) *left = ar.BytesRemaining();
        };
        if (source == Source::memory) {
            CArchive ar(bytes);
            read(ar);
        } else {
            const std::string path = m_dir.file("in.evt");
            WriteFileBytes(path, Bytes(bytes.begin(), bytes.end()));
            // Declared before the archive, so it is destroyed after it: the archive refers to this
            // file for as long as it lives.
            CFile file;
            EXPECT_TRUE(file.Open(path, CFile::modeRead));
            CArchive ar(file, CArchive::load);
            read(ar);
        }
        return result;
    }

    Bytes SaveToFile(CEventList& list) {
        const std::string path = m_dir.file("out.evt");
        CFile file;
        EXPECT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(file, CArchive::store);
        EXPECT_EQ(SerializeEventFile(ar, list), EventFileResult::ok);
        // The order matters: the archive hands on what it still buffers while the file is open,
        // and the file is closed before its bytes are read back.
        ar.Close();
        file.Close();
        return ReadFileBytes(path);
    }

    ScopedTempDir m_dir;
};

const std::string kMumRecord = "Birthday 19600315 Mum";

TEST_F(EventFileTest, WritesTheGoldenFiles) {
    // Both ways of writing are held to the same fixture, so the saved bytes may not depend on
    // whether they go to memory or to a file.
    CEventList empty;
    EXPECT_EQ(Save(empty), ReadFileBytes(TestDataPath("empty.evt")));
    EXPECT_EQ(SaveToFile(empty), ReadFileBytes(TestDataPath("empty.evt")));

    CEventList one;
    one.AddEvent(Birthday, 19600315, "Mum");
    EXPECT_EQ(Save(one), ReadFileBytes(TestDataPath("one_event.evt")));
    EXPECT_EQ(SaveToFile(one), ReadFileBytes(TestDataPath("one_event.evt")));
}

// The prefix is the number of bytes the message length takes up in front of the text.
struct MessageCase {
    const char* fixture;
    std::size_t length;
    std::size_t prefix;
};
// The lengths sit on both sides of the two points where the prefix grows: 254 is the last to fit
// in 1 byte, and 65533 the last to need only 3.
const MessageCase kMessageCases[] = {
    {"message_254.evt", 254, 1},
    {"message_255.evt", 255, 3},
    {"message_65533.evt", 65533, 3},
    {"message_65534.evt", 65534, 7},
};

TEST_F(EventFileTest, MessageLengthsGetTheirPrefix) {
    for (const auto& c : kMessageCases) {
        SCOPED_TRACE(c.fixture);
        CEventList list;
        list.AddEvent(Birthday, 19600315, Filler(c.length));
        const Bytes saved = Save(list);
        // Header, marker and count take 27 bytes, type and date 8. A message of 255 gives 27 + 8 +
        // 3 + 255 = 293 bytes, one of 254 gives 290.
        EXPECT_EQ(saved.size(), 27 + 8 + c.prefix + c.length);
        EXPECT_EQ(saved, ReadFileBytes(TestDataPath(c.fixture)));
    }
}

// The events are what the list should hold after reading, which need not be all that the file
// contains: count0_then_records.evt must give none.
struct ReadCase {
    const char* fixture;
    std::vector<CEventList::NewEvent> events;
};
const ReadCase kReadCases[] = {
    {"empty.evt", {}},
    {"one_event.evt", {{Birthday, 19600315, "Mum"}}},
    {"wide_message.evt", {{Birthday, 19600315, "Mum"}}},
    {"wide_header.evt", {{Birthday, 19600315, "Mum"}}},
    {"message_254.evt", {{Birthday, 19600315, Filler(254)}}},
    {"message_255.evt", {{Birthday, 19600315, Filler(255)}}},
    {"message_65533.evt", {{Birthday, 19600315, Filler(65533)}}},
    {"message_65534.evt", {{Birthday, 19600315, Filler(65534)}}},
    {"count0_then_records.evt", {}},
};

TEST_F(EventFileTest, ReadsTheGoldenFiles) {
    for (Source source : kSources) {
        for (const auto& c : kReadCases) {
            SCOPED_TRACE(std::string(c.fixture) + (source == Source::file ? " from a file" : " from memory"));
            const Bytes bytes = ReadFileBytes(TestDataPath(c.fixture));
            CEventList list;
            EXPECT_EQ(Load(source, bytes, list), EventFileResult::ok);
            // The comparison covers the next occurrences as well, which the reader has to work out
            // since the file does not store them.
            EXPECT_EQ(Records(list), AddedOneByOne(c.events));
        }
    }
}

TEST_F(EventFileTest, TheWorkedExampleReadsWithItsNextOccurrence) {
    CEventList list;
    EXPECT_EQ(Load(Source::memory, ReadFileBytes(TestDataPath("one_event.evt")), list), EventFileResult::ok);
    // The next occurrence is written out here rather than taken from AddEvent, so a mistake shared
    // by AddEvent and the reader would still show.
    EXPECT_EQ(Records(list), (std::vector<Record>{{Birthday, 19600315, 19970315, "Mum"}}));
}

// Equal next occurrences (15 March in three years), types outside 0..4, negative and
// impossible date codes, an empty message and 8-bit text that is not UTF-8.
const std::vector<CEventList::NewEvent> kMixedEvents = {
    {Birthday, 19600315, "A"},
    {Anniversary, 19700315, "B"},
    {AnnualShowYears, 19800315, "C"},
    {7, 19961231, "type seven"},
    {-1, -19960101, ""},
    {AnnualHideYears, 19970230, "\xE9t\xE9"},
    {Alarm, 19960601, "today"},
    {Alarm, 20301225, "later"},
    {Birthday, 19600602, "tomorrow"},
};

TEST_F(EventFileTest, ARoundTripKeepsTheRecordsAndTheirOrder) {
    for (Source source : kSources) {
        SCOPED_TRACE(source == Source::file ? "file" : "memory");
        CEventList list;
        // No alarm in the mixed events lies before the test date, so all nine are admitted and
        // none can go missing unnoticed between the two lists.
        for (const auto& e : kMixedEvents) list.AddEvent(e.type, e.dateCode, e.message);
        const Bytes saved = source == Source::file ? SaveToFile(list) : Save(list);

        CEventList reread;
        EXPECT_EQ(Load(source, saved, reread), EventFileResult::ok);
        EXPECT_EQ(Records(reread), Records(list));
        // Saving again must give identical bytes. That holds only if records with equal next
        // codes, such as A, B and C on 19970315, come back in the order they were written.
        EXPECT_EQ(Save(reread), saved);
    }
}

// Records written by hand, in the order given, under a correct header.
Bytes FileOf(const std::vector<CEventList::NewEvent>& events, std::int32_t count) {
    // The count is passed separately from the events so that a test can make the header claim
    // more, fewer or a negative number of records. Next occurrences are not written, as the format
    // has no field for them.
    Bytes out;
    CArchive ar(out);
    ar.WriteString(kEventFileHeader);
    ar.WriteByte(kEventFileMarker);
    ar.WriteInt32(count);
    for (const auto& e : events) {
        ar.WriteInt32(e.type);
        ar.WriteInt32(e.dateCode);
        ar.WriteString(e.message);
    }
    return out;
}

TEST_F(EventFileTest, RecordsInAnyOrderReadIntoASortedList) {
    // Reversing also swaps the events that share a next code, so C now arrives before B and A. The
    // expected list is built from the same reversed order, which ties the result to arrival order.
    std::vector<CEventList::NewEvent> reversed(kMixedEvents.rbegin(), kMixedEvents.rend());
    CEventList list;
    EXPECT_EQ(Load(Source::memory, FileOf(reversed, static_cast<std::int32_t>(reversed.size())), list),
              EventFileResult::ok);
    const std::vector<Record> records = Records(list);
    EXPECT_EQ(records, AddedOneByOne(reversed));
    for (std::size_t i = 1; i < records.size(); ++i) EXPECT_LE(std::get<2>(records[i - 1]), std::get<2>(records[i]));
}

TEST_F(EventFileTest, APastAlarmIsDroppedAndTheNextSaveLeavesItOut) {
    // The middle alarm is one day before the test date and the last one falls on it, so the file
    // claims three records but two survive.
    const std::vector<CEventList::NewEvent> events = {
        {Birthday, 19600315, "Mum"}, {Alarm, 19960531, "yesterday"}, {Alarm, 19960601, "today"}};
    CEventList list;
    EXPECT_EQ(Load(Source::memory, FileOf(events, 3), list), EventFileResult::ok);
    EXPECT_EQ(list.GetCount(), 2u);
    const Bytes saved = Save(list);
    // Must stop the test when it fails, since the iterators below would otherwise run past the end
    // of the vector.
    ASSERT_GE(saved.size(), 27u);
    // The count is the last 4 of the 27 leading bytes, lowest byte first, so two records read as
    // 2, 0, 0, 0.
    EXPECT_EQ((Bytes(saved.begin() + 23, saved.begin() + 27)), (Bytes{2, 0, 0, 0}));
}

TEST_F(EventFileTest, AZeroOrNegativeCountReadsNoRecords) {
    const std::vector<CEventList::NewEvent> events = {{Birthday, 19600315, "Mum"}};
    // A whole record follows the count each time. Taken as unsigned, -1 would be 4294967295, and
    // the reader would add that record and then run out of bytes.
    for (std::int32_t count : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(count);
        CEventList list;
        EXPECT_EQ(Load(Source::memory, FileOf(events, count), list), EventFileResult::ok);
        EXPECT_TRUE(list.IsEmpty());
    }
}

TEST_F(EventFileTest, ReadingAddsToWhatIsAlreadyThere) {
    CEventList list;
    list.AddEvent(Anniversary, 19700601, "Wedding");
    EXPECT_EQ(Load(Source::memory, ReadFileBytes(TestDataPath("one_event.evt")), list), EventFileResult::ok);
    // The wedding falls on the test date itself, 19960601, so it stays ahead of Mum on 19970315.
    EXPECT_EQ(Records(list), AddedOneByOne({{Anniversary, 19700601, "Wedding"}, {Birthday, 19600315, "Mum"}}));
}

struct RefusedCase {
    const char* name;
    Bytes bytes;
};
Bytes Fixture(const char* name) { return ReadFileBytes(TestDataPath(name)); }
// Everything after the marker is well formed, so only the header or the marker can be the cause of
// a refusal.
Bytes WithHeader(const std::string& header, std::uint8_t marker) {
    Bytes out;
    CArchive ar(out);
    ar.WriteString(header);
    ar.WriteByte(marker);
    ar.WriteInt32(1);
    ar.WriteInt32(Birthday);
    ar.WriteInt32(19600315);
    ar.WriteString("Mum");
    return out;
}

TEST_F(EventFileTest, AWrongHeaderOrMarkerIsRefusedWithoutReadingOn) {
    // The NUL case needs a comparison by length: one that stopped at the first NUL would find the
    // two headers equal.
    const RefusedCase cases[] = {
        {"one letter's case", Fixture("header_wrong_case.evt")},
        {"marker 0x1B", Fixture("marker_1b.evt")},
        {"marker 0", WithHeader(kEventFileHeader, 0)},
        {"trailing space", WithHeader(std::string(kEventFileHeader) + " ", kEventFileMarker)},
        {"empty header", WithHeader("", kEventFileMarker)},
        {"header with a NUL after it", WithHeader(std::string(kEventFileHeader) + '\0', kEventFileMarker)},
    };
    for (Source source : kSources) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (source == Source::file ? " from a file" : " from memory"));
            CEventList list;
            // A record is already present so that the test can see a refusal leave the list
            // untouched, not merely empty.
            list.AddEvent(Anniversary, 19700601, "Wedding");
            const std::vector<Record> before = Records(list);
            // After a refusal 16 bytes must be left: 4 of count, 8 of type and date, and 4 for the
            // message, one length byte and the three letters of Mum.
            std::uint64_t left = 0;
            CArchiveException::Cause failure;
            EXPECT_EQ(Load(source, c.bytes, list, &failure, &left), EventFileResult::formatNotSupported);
            EXPECT_EQ(failure, CArchiveException::none);
            EXPECT_EQ(Records(list), before);
            // Header and marker taken, the count and the record still there.
            EXPECT_EQ(left, 4u + 8u + 4u);
        }
    }
}

// Both header and marker are read before either is judged, so a wrong header on a file too
// short for the marker is a short file, not a foreign format.
TEST_F(EventFileTest, AWrongHeaderWithoutItsMarkerIsEndOfFile) {
    Bytes bytes;
    {
        // Written in a block of its own, so the archive is gone before its bytes are read.
        CArchive ar(bytes);
        ar.WriteString("Hello");
    }
    CEventList list;
    CArchiveException::Cause failure;
    Load(Source::memory, bytes, list, &failure);
    EXPECT_EQ(failure, CArchiveException::endOfFile);
}

// The kept events are those stored whole before the data runs out, in file order.
struct ShortCase {
    const char* fixture;
    std::vector<CEventList::NewEvent> kept;
};
const ShortCase kShortCases[] = {
    {"cut_in_record.evt", {{Birthday, 19600315, "Mum"}}},
    {"count5_records3.evt",
     {{Birthday, 19600315, "Mum"}, {Anniversary, 19650704, "Dad and Mum"}, {Alarm, 20300101, "Dentist"}}},
    {"huge_count.evt", {{Birthday, 19600315, "Mum"}, {Anniversary, 19650704, "Dad and Mum"}}},
    {"huge_message_length.evt", {}},
    {"huge_header_length.evt", {}},
};

TEST_F(EventFileTest, AShortFileIsEndOfFileWithTheEarlierRecordsKept) {
    for (Source source : kSources) {
        for (const auto& c : kShortCases) {
            SCOPED_TRACE(std::string(c.fixture) + (source == Source::file ? " from a file" : " from memory"));
            const Bytes bytes = Fixture(c.fixture);
            CEventList list;
            CArchiveException::Cause failure;
            // The result is ignored because it stays ok after an exception. The allocation check
            // comes straight after, before Records and AddedOneByOne build vectors of their own.
            Load(source, bytes, list, &failure);
            // Nothing near what the count or a length claims (gigabytes): what remains is the
            // file buffer and the list's own fixed costs.
            EXPECT_LT(LargestAllocation(), std::size_t{1} << 20);
            EXPECT_EQ(failure, CArchiveException::endOfFile);
            EXPECT_EQ(Records(list), AddedOneByOne(c.kept));
        }
    }
}

// Wherever the file stops, the records wholly before the stop are in the list and the reader
// reports the end of the file.
TEST_F(EventFileTest, EveryCutKeepsTheWholeRecordsBeforeIt) {
    // The messages cover a short text, one long enough for a 3-byte length and an empty one, so
    // the cuts also fall inside a longer prefix and right after a zero length.
    const std::vector<CEventList::NewEvent> events = {
        {Birthday, 19600315, "Mum"}, {AnnualHideYears, 19961224, Filler(300)}, {Anniversary, 19700601, ""}};
    const Bytes whole = FileOf(events, 3);
    std::vector<std::size_t> recordEnds;
    {
        // Works out where each record ends: 27 + 8 + 1 + 3 = 39, then 39 + 8 + 3 + 300 = 350, then
        // 350 + 8 + 1 = 359.
        std::size_t at = 27;
        for (const auto& e : events) {
            at += 8 + (e.message.size() < 255 ? 1 : 3) + e.message.size();
            recordEnds.push_back(at);
        }
        // Confirms the arithmetic against the real bytes first, since each expectation below rests
        // on these ends.
        ASSERT_EQ(at, whole.size());
    }
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {  // no bytes at all: an empty file
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // A record ending exactly at the cut is kept: a cut at 39 keeps Mum, one at 38 keeps
        // nothing. Even at 39 the read must fail, because the count still promises three records.
        std::vector<CEventList::NewEvent> kept;
        for (std::size_t i = 0; i < events.size(); ++i)
            if (recordEnds[i] <= cut) kept.push_back(events[i]);
        CEventList list;
        CArchiveException::Cause failure;
        Load(Source::memory, std::span(whole).first(cut), list, &failure);
        EXPECT_EQ(failure, CArchiveException::endOfFile);
        EXPECT_EQ(Records(list), AddedOneByOne(kept));
    }
}

TEST_F(EventFileTest, BytesAfterTheLastRecordAreIgnored) {
    Bytes bytes = Fixture("one_event.evt");
    // Eight more bytes are enough for another type and date, so a reader that went past the count
    // would start on a second record and fail for lack of its message.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'x'});
    CEventList list;
    EXPECT_EQ(Load(Source::memory, bytes, list), EventFileResult::ok);
    EXPECT_EQ(Records(list), AddedOneByOne({{Birthday, 19600315, "Mum"}}));
}

}  // namespace

namespace {

// The records' texts stay in the bytes read from the file, one after the other as the file
// holds them (each behind its record's 9 bytes of type, date and length), not a copy each.
TEST_F(EventFileTest, TextsStayInTheFilesOwnBuffer) {
    // The next occurrences run 19970315, 19970316, 19970317, so list order equals file order and
    // neighbours in the list are neighbours in the buffer. Each text is under 255 bytes, which
    // keeps its length to one byte.
    const std::vector<CEventList::NewEvent> events = {
        {Birthday, 19600315, "Mum"}, {Birthday, 19600316, std::string(40, 'x')}, {Anniversary, 19700317, "Wedding"}};
    for (const Source source : kSources) {
        SCOPED_TRACE(source == Source::file ? "file" : "memory");
        CEventList list;
        ASSERT_EQ(Load(source, FileOf(events, 3), list), EventFileResult::ok);
        std::vector<std::string_view> texts;
        for (const EventEntry& e : list) texts.push_back(e.m_strMessage);
        // Without this, a list with one record or none would pass, as the loop below would have
        // nothing to compare.
        ASSERT_EQ(texts.size(), 3u);
        for (std::size_t i = 1; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].data(), texts[i - 1].data() + texts[i - 1].size() + 9) << i;
    }
}

// The one reader of an opened event file, as the window and the terminal use it.
TEST_F(EventFileTest, ReadEventFileTakesAWholeFile) {
    const std::vector<CEventList::NewEvent> events = {{Birthday, 19600315, "Mum"}, {Anniversary, 19700317, "Wedding"}};
    Bytes wrongHeader = FileOf(events, 2);
    // Byte 0 is the header's length, so this changes its first letter and leaves the layout as it
    // was.
    wrongHeader[1] = 'y';
    Bytes cut = FileOf(events, 2);
    // The last message loses its final three letters while its length still says 7, so the second
    // record is incomplete and only the first may be kept.
    cut.resize(cut.size() - 3);
    struct Case {
        const char* name;
        Bytes bytes;
        EventFileResult result;
        bool throws;
        std::vector<Record> records;  // after the one record already there
    };
    // 1 January has passed by the test date, so the next occurrence is 19970101, ahead of both
    // events in the file.
    const Record kept{Birthday, 19600101, 19970101, "Already there"};
    const std::vector<Record> all = AddedOneByOne(events);
    const Case cases[] = {
        {"whole", FileOf(events, 2), EventFileResult::ok, false, all},
        {"empty", {}, EventFileResult::ok, false, {}},
        {"another format", wrongHeader, EventFileResult::formatNotSupported, false, {}},
        {"cut short", cut, EventFileResult::ok, true, {all[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file("read.evt");
        WriteFileBytes(path, c.bytes);
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead | CFile::shareDenyWrite));
        CEventList list;
        list.AddEvent(Birthday, 19600101, "Already there");
        // The cut case expects ok together with an exception: this starting value is what remains
        // when ReadEventFile throws before returning.
        EventFileResult result = EventFileResult::ok;
        EXPECT_EQ(ArchiveFailure([&] { result = ReadEventFile(file, list); }) != CArchiveException::none, c.throws);
        EXPECT_EQ(result, c.result);
        std::vector<Record> expected{kept};
        expected.insert(expected.end(), c.records.begin(), c.records.end());
        // std::sort does not keep equal elements in order, which is harmless here because the
        // three next codes all differ. A new case with equal codes would need a stable sort.
        std::sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) { return std::get<2>(a) < std::get<2>(b); });
        EXPECT_EQ(Records(list), expected);
    }
}

}  // namespace

namespace {

// A file of no bytes at all is a document not saved yet, however it is read: from a file, or
// from bytes read ahead of it.
TEST(EventFileEmpty, NoBytesAtAllHoldNoRecords) {
    CEventList list;
    const std::vector<std::uint8_t> none;
    // The braces matter: with parentheses this line would declare a function called bytes instead
    // of creating an archive.
    CArchive bytes{std::span<const std::uint8_t>(none)};
    EXPECT_EQ(SerializeEventFile(bytes, list), EventFileResult::ok);
    EXPECT_TRUE(list.IsEmpty());

    ScopedTempDir dir;
    const std::string path = dir.file("blank.evt");
    WriteFileText(path, "");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    EXPECT_EQ(ReadEventFile(file, list), EventFileResult::ok);
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace

namespace {

// A sparse file claiming 2^31 - 1 records: its holes read as zeros, and nine zero bytes are a
// real record (a birthday on day 0 with no message). Memory follows the records the bytes
// hold, never the count the header claims.
TEST(EventFileSparse, MemoryFollowsTheBytesNotTheClaimedCount) {
    // This test has no fixture class to set the day, so it sets the date itself and clears it at
    // the end.
    SetTodayForTesting(19960601);
    ScopedTempDir dir;
    const std::string path = dir.file("sparse.evt");
    const std::size_t size = std::size_t{4} << 20;
    {
        std::vector<std::uint8_t> head = ReadFileBytes(TestDataPath("huge_count.evt"));
        head.resize(27);  // header, marker and the count 0x7FFFFFFF
        WriteFileBytes(path, head);
        // Extends the 27 bytes to 4 MiB, and the added part reads as zeros, which gives the reader
        // far more records than a small buffer holds but far fewer than the count claims.
        std::filesystem::resize_file(path, size);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CEventList list;
    ResetLargestAllocation();
    const CArchiveException::Cause cause = ArchiveFailure([&] { ReadEventFile(file, list); });
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    // 4194304 - 27 = 4194277 bytes make 466030 records of 9 bytes with 7 left over, and that
    // partial record is where the read ends. At 32 bytes each the records need about 14.9 million
    // bytes, under the limit of 16777216.
    EXPECT_EQ(list.GetCount(), (size - 27) / 9);
    // The largest block is the records themselves: 32 bytes for each 9 of the file.
    EXPECT_LE(LargestAllocation(), size * 4);
    SetTodayForTesting(std::nullopt);
}

}  // namespace
