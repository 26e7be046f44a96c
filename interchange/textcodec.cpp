/*
 * Turns raw bytes from an imported source into clean UTF-8 text. Quoted-printable is undone first,
 * because it yields bytes still in the source's character set; ToUtf8 then converts those, and
 * OneLine comes last, once escapes have been resolved. The functions keep no state between calls.
 */
#include "interchange/textcodec.h"

#include <iconv.h>

#include <cerrno>

#include "platform/core/asciitext.h"
#include "platform/core/storedtext.h"
#include "platform/core/utf8.h"

namespace interchange {

namespace {

bool IsUtf8Name(std::string_view name) {
    return AfxEqualNoCase(name, "UTF-8") || AfxEqualNoCase(name, "UTF8");
}

bool Convert(std::string_view bytes, const std::string& charset, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the 1024-byte buffer is full: inPtr and inLeft have moved on, so the
        // next pass continues there. Any other error rejects the whole text, and ToUtf8 starts
        // again from the original bytes.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok && IsValidUtf8(out);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
    charset = AfxTrimBlanks(charset);
    if (!charset.empty() && !IsUtf8Name(charset) && charset.size() < 64) {
        std::string out;
        if (Convert(bytes, std::string(charset), out)) return out;
    }
    return StoredTextToUtf8(bytes);
}

// Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
// turn into spaces. CRLF gives two spaces.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            ++i;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        // Only the "=" is written here; the characters after it take their own turn in the loop.
        if (hi < 0 || lo < 0) {
            out += '=';
            continue;
        }
        // "=E9" gives 14 * 16 + 9 = 233.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace interchange
