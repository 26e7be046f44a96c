#include "platform/core/archive.h"
#include "platform/core/hugepages.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/core/file.h"
#include "platform/core/utf8.h"

namespace {

// Length prefixes: a byte below kEscape is the length itself; after kEscape a 16-bit value
// is the length unless it is one of the two markers.
constexpr std::uint8_t kEscape = 0xFF;
constexpr std::uint16_t kWideMarker = 0xFFFE;
constexpr std::uint16_t kLongMarker = 0xFFFF;

[[noreturn]] void ThrowEndOfFile() { throw CArchiveException(CArchiveException::endOfFile); }

std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// UTF-16LE to UTF-8. A surrogate without its partner has no character to stand for, so it
// becomes '?', the way a code page marks a character it lacks.
std::string Utf16LeToUtf8(const std::uint8_t* p, std::size_t units) {
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = p[2 * i] | std::uint32_t{p[2 * i + 1]} << 8;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            std::uint32_t low = p[2 * i + 2] | std::uint32_t{p[2 * i + 3]} << 8;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) out += '?';
        else AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

CArchive::CArchive(CFile& file, Mode mode)
    : m_mode(mode), m_pFile(&file), m_buffer(mode == store ? kBufferSize : kLoadBufferSize),
      m_bFileStore(mode == store) {
    if (mode == load) {
        m_pCur = m_pEnd = m_buffer.data();
        // The file's size bounds every length it announces. A descriptor that cannot tell its
        // position (a pipe) is taken from the start.
        const std::uint64_t length = file.GetLength();
        const off_t pos = ::lseek(file.GetHandle(), 0, SEEK_CUR);
        const std::uint64_t at = pos > 0 ? static_cast<std::uint64_t>(pos) : 0;
        m_nFileLeft = length > at ? length - at : 0;
    }
}

CArchive::CArchive(std::span<const std::uint8_t> bytes)
    : m_mode(load), m_pCur(bytes.data()), m_pEnd(bytes.data() + bytes.size()) {}

CArchive::CArchive(std::vector<std::uint8_t>& out) : m_mode(store), m_pOut(&out) {}

CArchive::~CArchive() = default;

void CArchive::WriteByte(std::uint8_t value) { WriteBytes(&value, 1); }

void CArchive::WriteUInt32Slow(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    WriteBytes(bytes, sizeof bytes);
}

void CArchive::WriteString(std::string_view text) {
    const std::size_t n = text.size();
    if (n < kEscape && m_bFileStore && kBufferSize - m_nStored > n) {
        // The usual message: length byte and text straight into the buffer.
        std::uint8_t* p = m_buffer.data() + m_nStored;
        *p = static_cast<std::uint8_t>(n);
        if (n > 0) std::memcpy(p + 1, text.data(), n);  // an empty view may have no data at all
        m_nStored += n + 1;
        return;
    }
    std::uint8_t prefix[7];
    std::size_t len = 0;
    if (n < kEscape) {
        prefix[len++] = static_cast<std::uint8_t>(n);
    } else if (n < kWideMarker) {
        prefix[len++] = kEscape;
        prefix[len++] = static_cast<std::uint8_t>(n);
        prefix[len++] = static_cast<std::uint8_t>(n >> 8);
    } else if (n <= 0xFFFFFFFFu) {
        prefix[len++] = kEscape;
        prefix[len++] = 0xFF;
        prefix[len++] = 0xFF;
        for (int shift = 0; shift < 32; shift += 8) prefix[len++] = static_cast<std::uint8_t>(n >> shift);
    } else {
        throw CArchiveException(CArchiveException::generic);  // no prefix can say it
    }
    WriteBytes(prefix, len);
    WriteBytes(text.data(), n);
}

std::uint8_t CArchive::ReadByteSlow() {
    Require(1);
    return *m_pCur++;
}

std::uint32_t CArchive::ReadUInt32Slow() {
    Require(4);
    const std::uint32_t value = LoadLE32(m_pCur);
    m_pCur += 4;
    return value;
}

std::string CArchive::ReadString() {
    bool wide = false;
    std::uint32_t n;
    if (m_pCur != m_pEnd && *m_pCur < kEscape) {
        n = *m_pCur++;  // the usual message: one length byte
    } else {
        n = ReadLengthPrefix(wide);
        if (wide) return ReadWideText(n);
    }
    if (n <= static_cast<std::size_t>(m_pEnd - m_pCur)) {
        std::string text(reinterpret_cast<const char*>(m_pCur), n);
        m_pCur += n;
        return text;
    }
    // Checked before allocating: a short file must not make us reserve what it claims.
    if (n > BytesRemaining()) ThrowEndOfFile();
    std::string text(n, '\0');
    ReadBytes(text.data(), n);
    return text;
}

std::unique_ptr<char[]> CArchive::ReadRest(std::size_t& size) {
    size = static_cast<std::size_t>(BytesRemaining());
    auto rest = std::make_unique_for_overwrite<char[]>(size);
    AdviseHugePages(rest.get(), size);
    const std::size_t have = static_cast<std::size_t>(m_pEnd - m_pCur);
    if (have > 0) std::memcpy(rest.get(), m_pCur, have);
    m_pCur = m_pEnd;
    if (m_pFile && size > have) size = have + ReadFromFile(rest.get() + have, size - have);
    return rest;
}

std::string_view CArchive::ReadStringView(std::string& scratch) {
    if (m_pFile) throw CArchiveException(CArchiveException::generic);  // bytes only
    bool wide = false;
    std::uint32_t n;
    if (m_pCur != m_pEnd && *m_pCur < kEscape) {
        n = *m_pCur++;
    } else {
        n = ReadLengthPrefix(wide);
        if (wide) return scratch = ReadWideText(n);
    }
    if (n > static_cast<std::size_t>(m_pEnd - m_pCur)) ThrowEndOfFile();
    const std::string_view text(reinterpret_cast<const char*>(m_pCur), n);
    m_pCur += n;
    return text;
}

std::uint32_t CArchive::ReadLengthPrefix(bool& wide) {
    wide = false;
    for (;;) {
        const std::uint8_t first = ReadByte();
        if (first < kEscape) return first;
        Require(2);
        const std::uint16_t word = static_cast<std::uint16_t>(m_pCur[0] | m_pCur[1] << 8);
        m_pCur += 2;
        if (word == kLongMarker) return ReadUInt32();
        if (word != kWideMarker) return word;
        // A second prefix follows and counts UTF-16 units. A repeated marker says nothing new;
        // each one costs three bytes, so the loop ends with the file.
        wide = true;
    }
}

std::string CArchive::ReadWideText(std::uint32_t units) {
    const std::uint64_t size = std::uint64_t{units} * 2;
    if (size > BytesRemaining()) ThrowEndOfFile();
    if (size <= static_cast<std::size_t>(m_pEnd - m_pCur)) {
        std::string text = Utf16LeToUtf8(m_pCur, units);
        m_pCur += size;
        return text;
    }
    std::vector<std::uint8_t> raw(size);
    ReadBytes(raw.data(), raw.size());
    return Utf16LeToUtf8(raw.data(), units);
}

std::uint64_t CArchive::BytesRemaining() const {
    if (m_mode != load) return 0;
    return static_cast<std::uint64_t>(m_pEnd - m_pCur) + m_nFileLeft;
}

void CArchive::Flush() {
    if (m_mode != store || !m_pFile || m_nStored == 0) return;
    const std::size_t n = m_nStored;
    m_nStored = 0;
    m_pFile->Write(m_buffer.data(), n);
}

void CArchive::Close() {
    Flush();
    Abort();
}

void CArchive::Abort() {
    m_bFileStore = false;
    m_pFile = nullptr;
    m_pOut = nullptr;
    m_pCur = m_pEnd = nullptr;
    m_nFileLeft = 0;
    m_nStored = 0;
}

void CArchive::Require(std::size_t n) {
    while (static_cast<std::size_t>(m_pEnd - m_pCur) < n) {
        if (!FillBuffer()) ThrowEndOfFile();
    }
}

bool CArchive::FillBuffer() {
    if (!m_pFile || m_nFileLeft == 0) return false;
    // The unread tail is at most a few bytes of a field split across two blocks.
    const std::size_t kept = static_cast<std::size_t>(m_pEnd - m_pCur);
    std::memmove(m_buffer.data(), m_pCur, kept);
    const std::size_t got = ReadFromFile(m_buffer.data() + kept, m_buffer.size() - kept);
    m_pCur = m_buffer.data();
    m_pEnd = m_pCur + kept + got;
    return got > 0;
}

std::size_t CArchive::ReadFromFile(void* dest, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(dest);
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_nFileLeft));
    std::size_t done = 0;
    while (done < n) {
        const std::size_t got = m_pFile->Read(out + done, n - done);
        if (got == 0) {
            // The file shrank since it was opened: what it no longer holds is the end.
            m_nFileLeft = 0;
            break;
        }
        done += got;
        m_nFileLeft -= got;
    }
    return done;
}

void CArchive::ReadBytes(void* dest, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(dest);
    const std::size_t have = std::min(n, static_cast<std::size_t>(m_pEnd - m_pCur));
    if (have > 0) {
        std::memcpy(out, m_pCur, have);
        m_pCur += have;
        out += have;
        n -= have;
    }
    if (n == 0) return;
    if (n >= kLoadBufferSize) {
        // The buffer is empty now; a long run goes straight into place.
        if (!m_pFile || ReadFromFile(out, n) != n) ThrowEndOfFile();
        return;
    }
    Require(n);
    std::memcpy(out, m_pCur, n);
    m_pCur += n;
}

void CArchive::WriteBytes(const void* src, std::size_t n) {
    if (m_mode != store) throw CArchiveException(CArchiveException::generic);
    if (n == 0) return;
    const auto* in = static_cast<const std::uint8_t*>(src);
    if (m_pOut) {
        m_pOut->insert(m_pOut->end(), in, in + n);
        return;
    }
    if (!m_pFile) throw CArchiveException(CArchiveException::generic);  // closed
    if (n <= kBufferSize - m_nStored) {
        std::memcpy(m_buffer.data() + m_nStored, in, n);
        m_nStored += n;
        return;
    }
    Flush();
    if (n >= kBufferSize) {
        m_pFile->Write(in, n);
    } else {
        std::memcpy(m_buffer.data(), in, n);
        m_nStored = n;
    }
}
