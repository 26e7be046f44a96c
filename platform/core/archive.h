#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/fileerror.h"

class CFile;

// A typed byte stream over a file (buffered in 4096-byte blocks) or a memory buffer, in one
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
    static constexpr std::size_t kBufferSize = 4096;

    // Over an open file, from its current position; the file outlives the archive.
    CArchive(CFile& file, Mode mode);
    // Loading from bytes that outlive the archive.
    explicit CArchive(std::span<const std::uint8_t> bytes);
    // Storing, appending to out.
    explicit CArchive(std::vector<std::uint8_t>& out);

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Does not flush: call Close() to finish a store; a destroyed open archive is abandoned.
    ~CArchive();

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    void WriteByte(std::uint8_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
    // 8-bit text with the shortest prefix.
    void WriteString(std::string_view text);

    std::uint8_t ReadByte();
    std::uint32_t ReadUInt32();
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    // 8-bit or wide, any prefix form; wide text comes back as UTF-8.
    std::string ReadString();

    // Loading: bytes still to be read from the source (buffer and file).
    std::uint64_t BytesRemaining() const;

    // Storing: writes the buffer out. Close() flushes (storing) and detaches.
    void Flush();
    void Close();
    void Abort();

private:
    // FIXME: internals belong to the archive's implementation.
    Mode m_mode;
};
