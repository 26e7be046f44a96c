/*
 * Pins down the byte format of CArchive and how it fails, first over memory and then over a file.
 * Strings carry a length prefix of growing width, and wide strings are converted to UTF-8 on
 * reading. MixedStream and ReadMixedStream are a matching pair: one writes a run of fields, the
 * other reads them in the same order, and the cut tests feed the reader shortened copies.
 * Truncated input and excessive length claims both have to end in endOfFile, the latter without a
 * large allocation. The file tests reuse the same streams and claims to show that buffering
 * changes nothing.
 */
#include "platform/core/archive.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/file.h"
#include "tests/support/alloctrack.h"
#include "tests/support/archivefailure.h"
#include "tests/support/testenv.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// The letters run in a cycle of 26 so that misplaced data shows. A lost or doubled 4096-byte block
// shifts the rest by 14 letters, as 4096 is 157 * 26 + 14, where a string of one repeated letter
// would still look right.
std::string Filler(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

std::string ReadOneString(const Bytes& bytes) {
    CArchive ar(bytes);
    return ar.ReadString();
}

struct PrefixCase {
    const char* name;
    std::size_t length;
    Bytes prefix;
};
// A length up to 254 is one byte. Otherwise 0xFF is followed by 16 bits, low byte first, so 300 =
// 0x012C becomes FF 2C 01. The 16-bit values FFFE and FFFF are taken as markers, so from 65534 on
// the form is FF FF FF and 32 bits: 70000 = 0x00011170 becomes 70 11 01 00 after them.
const PrefixCase kPrefixCases[] = {
    {"empty", 0, {0x00}},
    {"254 fits a byte", 254, {0xFE}},
    {"255 escapes to 16 bits", 255, {0xFF, 0xFF, 0x00}},
    {"300", 300, {0xFF, 0x2C, 0x01}},
    {"65533 is the last 16-bit length", 65533, {0xFF, 0xFD, 0xFF}},
    {"65534 would be the wide marker", 65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    {"65535 would be the long marker", 65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    {"70000", 70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
};

TEST(Archive, WritesTheShortestPrefix) {
    for (const auto& c : kPrefixCases) {
        SCOPED_TRACE(c.name);
        const std::string text = Filler(c.length);
        Bytes out;
        CArchive ar(out);
        ar.WriteString(text);
        // The size has to hold before the slices below are cut from the vector. It is read without
        // a Close, because a memory archive appends straight to its vector.
        ASSERT_EQ(out.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix);
        EXPECT_EQ(std::string(out.begin() + static_cast<std::ptrdiff_t>(c.prefix.size()), out.end()), text);
        EXPECT_EQ(ReadOneString(out), text);
    }
}

TEST(Archive, IntegersAreLittleEndianAndUnaligned) {
    Bytes out;
    CArchive ar(out);
    ar.WriteByte(0x1A);
    ar.WriteUInt32(19600315);  // 0x012B13BB
    ar.WriteInt32(-2);
    // Constness picks the direction: an archive over a mutable vector stores, one over a const
    // vector loads. Reading from out directly would open a second storing archive.
    const Bytes written = out;
    EXPECT_EQ(written, (Bytes{0x1A, 0xBB, 0x13, 0x2B, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));

    CArchive in(written);
    EXPECT_TRUE(in.IsLoading());
    EXPECT_EQ(in.ReadByte(), 0x1A);
    EXPECT_EQ(in.ReadUInt32(), 19600315u);
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.BytesRemaining(), 0u);
}

// For wide strings the count after FF FE FF is in UTF-16 units, two bytes each, low byte first.
// The units D83D DE00 join into U+1F600, which is F0 9F 98 80 in UTF-8. A surrogate without its
// partner becomes a question mark, and the unit after it is still read in its own right.
struct ReadCase {
    const char* name;
    Bytes bytes;
    std::string expected;
};
// The reader takes every prefix form, also the longer ones a writer need not have chosen.
const ReadCase kReadCases[] = {
    {"byte", {0x03, 'M', 'u', 'm'}, "Mum"},
    {"16-bit form of 3", {0xFF, 0x03, 0x00, 'M', 'u', 'm'}, "Mum"},
    {"32-bit form of 3", {0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'M', 'u', 'm'}, "Mum"},
    {"32-bit form of 0", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, ""},
    {"8-bit bytes kept as they are", {0x03, 0xE9, 0x00, 0xFF}, std::string("\xE9\0\xFF", 3)},
    {"wide Mum", {0xFF, 0xFE, 0xFF, 0x03, 'M', 0, 'u', 0, 'm', 0}, "Mum"},
    {"wide, 16-bit count", {0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'A', 0}, "A"},
    {"wide, 32-bit count", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'A', 0}, "A"},
    {"wide empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
    {"wide marker repeated", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'A', 0}, "A"},
    {"wide to two-byte UTF-8", {0xFF, 0xFE, 0xFF, 0x01, 0xE9, 0x00}, "\xC3\xA9"},
    {"wide to three-byte UTF-8", {0xFF, 0xFE, 0xFF, 0x01, 0xAC, 0x20}, "\xE2\x82\xAC"},
    {"surrogate pair", {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
    {"high surrogate at the end", {0xFF, 0xFE, 0xFF, 0x02, 'A', 0, 0x3D, 0xD8}, "A?"},
    {"high surrogate before a letter", {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 'A', 0}, "?A"},
    {"two high surrogates, then a low", {0xFF, 0xFE, 0xFF, 0x03, 0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE},
     "?\xF0\x9F\x98\x80"},
    {"lone low surrogate", {0xFF, 0xFE, 0xFF, 0x01, 0x00, 0xDE}, "?"},
    {"wide NUL kept", {0xFF, 0xFE, 0xFF, 0x02, 0, 0, 'A', 0}, std::string("\0A", 2)},
};

TEST(Archive, ReadsEveryStringForm) {
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.name);
        // A trailing byte shows that the reader stopped exactly at the string's end.
        const Bytes bytes = Concat({c.bytes, {0x5A}});
        CArchive ar(bytes);
        EXPECT_EQ(ar.ReadString(), c.expected);
        EXPECT_EQ(ar.ReadByte(), 0x5A);
    }
}

// A stream of every kind of field, with runs long enough to span several file blocks.
Bytes MixedStream() {
    Bytes out;
    CArchive ar(out);
    ar.WriteByte(7);
    ar.WriteUInt32(0xDEADBEEF);
    ar.WriteString("abc");
    ar.WriteString(Filler(300));
    // The wide string goes into the vector by hand, between two archive writes. That keeps its
    // place in the stream only because the memory archive holds nothing back and goes on from the
    // vector's end.
    out.insert(out.end(), {0xFF, 0xFE, 0xFF, 0x03, 'M', 0, 'u', 0, 'm', 0});
    ar.WriteString(Filler(5000));
    ar.WriteString("");
    ar.WriteUInt32(42);
    return out;
}

void ReadMixedStream(CArchive& ar) {
    EXPECT_EQ(ar.ReadByte(), 7);
    EXPECT_EQ(ar.ReadUInt32(), 0xDEADBEEFu);
    EXPECT_EQ(ar.ReadString(), "abc");
    EXPECT_EQ(ar.ReadString(), Filler(300));
    EXPECT_EQ(ar.ReadString(), "Mum");
    EXPECT_EQ(ar.ReadString(), Filler(5000));
    EXPECT_EQ(ar.ReadString(), "");
    EXPECT_EQ(ar.ReadUInt32(), 42u);
}

TEST(Archive, EveryCutIsEndOfFile) {
    const Bytes whole = MixedStream();
    {
        CArchive ar(whole);
        ReadMixedStream(ar);
        EXPECT_EQ(ar.BytesRemaining(), 0u);
    }
    // Stops one short of the full length, which was read above without failure. Every shorter copy
    // has to fail, as the last field needs all four of its bytes and even the empty string takes
    // one for its prefix.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // The expectations inside ReadMixedStream stay active, so fields that lie wholly before
        // the cut must still read correctly; the read that meets the cut throws before its value
        // is compared.
        EXPECT_EQ(ArchiveFailure([&] {
                      CArchive ar(part);
                      ReadMixedStream(ar);
                  }),
                  CArchiveException::endOfFile);
    }
}

// The counts are chosen to catch careless arithmetic as well. 0x80000000 wide units are 2^32
// bytes, which is 0 in 32 bits, so a wrapped size would pass a bounds check. The last wide case
// claims 2 units, 4 bytes, with 3 left.
struct ClaimCase {
    const char* name;
    Bytes bytes;
};
// Each claims far more than follows it.
const ClaimCase kClaimCases[] = {
    {"32-bit length of 4 GiB", Concat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Text(Filler(33))})},
    {"32-bit length of 2 GiB", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 'x'}},
    {"16-bit length one past the end", Concat({{0xFF, 0x00, 0x01}, Text(Filler(255))})},
    {"byte length one past the end", Concat({{0x05}, Text("four")})},
    {"wide count of 4G units", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 0}},
    {"wide count of 2G units", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 'A', 0}},
    {"wide count one unit short", {0xFF, 0xFE, 0xFF, 0x02, 'A', 0, 'B'}},
};

TEST(Archive, ALengthPastTheEndIsEndOfFileWithoutAllocatingIt) {
    for (const auto& c : kClaimCases) {
        SCOPED_TRACE(c.name);
        CArchive ar(c.bytes);
        // Reset after the archive is built, so that only what ReadString and its failure allocate
        // is measured.
        ResetLargestAllocation();
        EXPECT_EQ(ArchiveFailure([&] { ar.ReadString(); }), CArchiveException::endOfFile);
        EXPECT_LT(LargestAllocation(), 4096u);
    }
}

TEST(Archive, StoringAndLoadingAreOneWay) {
    Bytes out;
    CArchive storing(out);
    EXPECT_TRUE(storing.IsStoring());
    EXPECT_EQ(storing.BytesRemaining(), 0u);

    const Bytes in{1, 2, 3, 4};
    CArchive loading(in);
    EXPECT_EQ(ArchiveFailure([&] { loading.WriteByte(1); }), CArchiveException::generic);
    // The refused write has not moved the read position.
    EXPECT_EQ(loading.BytesRemaining(), 4u);
}

// The file form: the same bytes as the memory form, through 4096-byte blocks.
class ArchiveFile : public ::testing::Test {
protected:
    std::string WriteThroughFile(const std::function<void(CArchive&)>& write) {
        const std::string path = m_dir.file("out.bin");
        CFile file;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(file, CArchive::store);
        write(ar);
        // Must precede closing the file: bytes still in the archive's buffer are written out here,
        // and the destructor does not do it.
        ar.Close();
        file.Close();
        return path;
    }

    // Each call writes to the same name, so a new fixture replaces the previous one within a test.
    std::string Fixture(const Bytes& bytes) {
        const std::string path = m_dir.file("in.bin");
        WriteFileBytes(path, bytes);
        return path;
    }

    ScopedTempDir m_dir;
};

// Lengths around the block size make the writer split, fill and bypass its buffer.
const std::size_t kBlockLengths[] = {0, 1, 254, 255, 4088, 4089, 4095, 4096, 4097, 8191, 8192, 65534, 70000};

TEST_F(ArchiveFile, WritesTheSameBytesAsMemory) {
    // One writer serves both forms, so any difference comes from the buffering. The byte and the
    // integer after each string add five bytes, which keeps shifting where the next string meets a
    // block edge.
    auto write = [](CArchive& ar) {
        for (std::size_t n : kBlockLengths) {
            ar.WriteString(Filler(n));
            ar.WriteByte(static_cast<std::uint8_t>(n));
            ar.WriteUInt32(static_cast<std::uint32_t>(n));
        }
        for (std::uint32_t i = 0; i < 3000; ++i) ar.WriteUInt32(i);
    };
    Bytes expected;
    {
        CArchive ar(expected);
        write(ar);
    }
    const std::string path = WriteThroughFile(write);
    EXPECT_EQ(ReadFileBytes(path), expected);

    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive ar(file, CArchive::load);
    EXPECT_EQ(ar.BytesRemaining(), expected.size());
    for (std::size_t n : kBlockLengths) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ar.ReadString(), Filler(n));
        EXPECT_EQ(ar.ReadByte(), static_cast<std::uint8_t>(n));
        EXPECT_EQ(ar.ReadUInt32(), n);
    }
    for (std::uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(ar.ReadUInt32(), i);
    EXPECT_EQ(ar.BytesRemaining(), 0u);
    // Reading exactly to the end is no failure; only the next read is.
    EXPECT_EQ(ArchiveFailure([&] { ar.ReadByte(); }), CArchiveException::endOfFile);
}

TEST_F(ArchiveFile, AnArchiveDestroyedWithoutCloseWritesNothing) {
    const std::string path = m_dir.file("abandoned.bin");
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    {
        CArchive ar(file, CArchive::store);
        // With its prefix this is 10 bytes, far less than a block, so the test covers data still
        // in the buffer. It says nothing of a longer stream that has already filled blocks.
        ar.WriteString("not saved");
    }
    file.Close();
    EXPECT_TRUE(ReadFileBytes(path).empty());
}

TEST_F(ArchiveFile, CutsAreEndOfFile) {
    const Bytes whole = MixedStream();
    // Every cut near a field edge or a block edge, and a stride through the rest.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // The first five fields take 322 bytes and the prefix of the 5000-character string ends at
        // 325, so 340 covers each cut among them.
        const bool nearStart = cut < 340;
        const bool nearBlock =
            cut % CArchive::kLoadBufferSize < 8 || cut % CArchive::kLoadBufferSize > CArchive::kLoadBufferSize - 8;
        // The last 15 cuts take in the tail of the long string, the empty string's prefix and the
        // final integer.
        const bool nearEnd = cut + 16 > whole.size();
        if (nearStart || nearBlock || nearEnd || cut % 97 == 0) cuts.push_back(cut);
    }
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string path = Fixture(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        EXPECT_EQ(ArchiveFailure([&] {
                      CArchive ar(file, CArchive::load);
                      ReadMixedStream(ar);
                  }),
                  CArchiveException::endOfFile);
    }
}

TEST_F(ArchiveFile, AHugeClaimCostsNoMoreThanTheFile) {
    for (const auto& c : kClaimCases) {
        SCOPED_TRACE(c.name);
        const std::string path = Fixture(c.bytes);
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        // Built before the reset, as in the memory test, so that setting up the archive does not
        // count against the limit.
        CArchive ar(file, CArchive::load);
        ResetLargestAllocation();
        EXPECT_EQ(ArchiveFailure([&] { ar.ReadString(); }), CArchiveException::endOfFile);
        EXPECT_LT(LargestAllocation(), 4096u);
    }
}

// A file cut by someone else while we read: its length at open no longer holds, and the
// missing bytes are the end of the file, not garbage.
TEST_F(ArchiveFile, AFileThatShrankEndsWhereItNowEnds) {
    const std::string big = Filler(20000);
    Bytes bytes;
    {
        CArchive ar(bytes);
        ar.WriteUInt32(1);
        ar.WriteString(big);
    }
    // 0 and 2 cut the leading integer; the others fall inside the string, whose text starts at
    // byte 7, after the integer and a three-byte prefix.
    for (std::uintmax_t newSize : {0u, 2u, 100u, 4096u, 9000u}) {
        SCOPED_TRACE(newSize);
        const std::string path = Fixture(bytes);
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        CArchive ar(file, CArchive::load);
        EXPECT_EQ(ar.BytesRemaining(), bytes.size());
        // The archive is already open and has reported the old length, so the string's claim still
        // looks possible and only the reads themselves can discover the new end.
        std::filesystem::resize_file(path, newSize);
        EXPECT_EQ(ArchiveFailure([&] {
                      EXPECT_EQ(ar.ReadUInt32(), 1u);
                      ar.ReadString();
                  }),
                  CArchiveException::endOfFile);
    }
}

}  // namespace
