#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fileerror.h"

class CFile;

// A typed byte stream over a file (buffered in blocks: 4 KiB loading, 64 KiB storing, where
// each write is a system call worth saving) or a memory buffer, in one
// direction: storing or loading. Integers are little-endian. Strings use the length-prefixed
// string form:
//
//   length n        prefix
//   0 .. 254        n as one byte
//   255 .. 65533    FF, then n as 16 bits
//   65534 ..        FF FF FF, then n as 32 bits
//   wide (read)     FF FE FF, then a prefix as above counting UTF-16LE code units
//
// A read that needs more bytes than the source still holds throws
// CArchiveException(endOfFile) without allocating for what the length announced. Errors of
// the file itself throw CFileException.
class CArchive {
public:
    enum Mode : unsigned { store = 0, load = 1 };
    static constexpr std::size_t kBufferSize = std::size_t{1} << 16;  // storing
    static constexpr std::size_t kLoadBufferSize = 4096;

    // Over an open file, from its current position; the file outlives the archive.
    CArchive(CFile& file, Mode mode);
    // Loading from bytes that outlive the archive.
    explicit CArchive(std::span<const std::uint8_t> bytes);
    // Storing, appending to out. Overloading picks this for any non-const vector: to load
    // from a vector, pass it const or as a span.
    explicit CArchive(std::vector<std::uint8_t>& out);

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Does not flush: call Close() to finish a store; a destroyed open archive is abandoned.
    ~CArchive();

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    void WriteByte(std::uint8_t value);
    // Inline while the field fits the file buffer: a record is mostly such fields.
    void WriteUInt32(std::uint32_t value) {
        if (m_bFileStore && kBufferSize - m_nStored >= 4) {
            std::uint8_t* p = m_buffer.data() + m_nStored;
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            p[3] = static_cast<std::uint8_t>(value >> 24);
            m_nStored += 4;
            return;
        }
        WriteUInt32Slow(value);
    }
    void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
    // 8-bit text with the shortest prefix.
    void WriteString(std::string_view text);

    // Inline while the field lies wholly in the buffer.
    std::uint8_t ReadByte() { return m_pCur != m_pEnd ? *m_pCur++ : ReadByteSlow(); }
    std::uint32_t ReadUInt32() {
        if (m_pEnd - m_pCur < 4) return ReadUInt32Slow();
        const std::uint32_t value = std::uint32_t{m_pCur[0]} | std::uint32_t{m_pCur[1]} << 8 |
                                    std::uint32_t{m_pCur[2]} << 16 | std::uint32_t{m_pCur[3]} << 24;
        m_pCur += 4;
        return value;
    }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    // 8-bit or wide, any prefix form; wide text comes back as UTF-8, with '?' for a
    // surrogate that has no partner.
    std::string ReadString();

    // Loading: what the source still holds, read at once into a buffer of its own; size is
    // what was read (less than announced where the file shrank meanwhile).
    std::unique_ptr<char[]> ReadRest(std::size_t& size);
    // Loading bytes: 8-bit text as a view of them, wide text converted into scratch and
    // viewed there. Reads the same as ReadString.
    std::string_view ReadStringView(std::string& scratch);

    // Loading: bytes still to be read from the source (buffer and file).
    std::uint64_t BytesRemaining() const;

    // Storing: writes the buffer out. Close() flushes (storing) and detaches.
    void Flush();
    void Close();
    void Abort();

private:
    std::uint8_t ReadByteSlow();
    std::uint32_t ReadUInt32Slow();
    void WriteUInt32Slow(std::uint32_t value);
    // Makes at least n (<= kLoadBufferSize) bytes readable at m_pCur, or throws endOfFile.
    void Require(std::size_t n);
    // Copies n bytes out, reading large runs straight from the file past the buffer.
    void ReadBytes(void* dest, std::size_t n);
    void WriteBytes(const void* src, std::size_t n);
    // Pulls the file into the buffer, keeping the unread tail; returns false at the end.
    bool FillBuffer();
    // Reads up to n bytes from the file, at most what it held at open; fewer only at its end.
    std::size_t ReadFromFile(void* dest, std::size_t n);
    // A whole prefix. After FF FE FF, the wide marker, a second prefix counts UTF-16 units and
    // wide is set.
    std::uint32_t ReadLengthPrefix(bool& wide);
    std::string ReadWideText(std::uint32_t units);

    Mode m_mode;
    CFile* m_pFile = nullptr;                    // file form; null for memory or once closed
    std::vector<std::uint8_t>* m_pOut = nullptr;  // memory storing
    std::vector<std::uint8_t> m_buffer;           // file form: the block of its direction

    // Loading: [m_pCur, m_pEnd) is still unread (in the buffer or the caller's bytes).
    const std::uint8_t* m_pCur = nullptr;
    const std::uint8_t* m_pEnd = nullptr;
    // Storing to a file: m_buffer[0, m_nStored) is still to be written.
    bool m_bFileStore = false;
    std::size_t m_nStored = 0;
    // Loading a file: bytes of it not yet taken into the buffer, from its length at open.
    std::uint64_t m_nFileLeft = 0;
};
