/*
 * Turns a sync state into length-prefixed text and back, and keeps that text in a file of its own
 * for each event file. FormatSyncState and ParseSyncState are two halves of one grammar, so a
 * change in either needs its match in the other. Parsing moves a Fields cursor over the bytes; its
 * failure sticks, so a run of reads can be checked once at the line end. Loading answers a failed
 * read or parse with an empty state. Load, save and remove do not take the lock themselves: the
 * caller holds a SyncStateLock around them.
 */
#include "sync/statefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <set>

#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/safesavefile.h"

namespace calsync {

namespace {

// The line break belongs to both headers, so a first line that goes on after the 1 or the 2
// matches neither.
constexpr std::string_view kHeader = "YORVEL-SYNC-STATE 1\n";
constexpr std::string_view kHeaderWithBooks = "YORVEL-SYNC-STATE 2\n";

// The length counts bytes: "a b" goes out as "3:a b" and an empty text as "0:". Nothing is
// escaped, because the reader goes by the count and never looks for an end mark.
void PutText(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// head, then the texts separated by spaces, then the line end.
void PutLine(std::string& out, const std::string& head, std::initializer_list<std::string_view> texts) {
    // head brings its own trailing space: "L " with the texts "/a" and "x" gives "L 2:/a 1:x".
    out += head;
    for (const std::string_view* t = texts.begin(); t != texts.end(); ++t) {
        if (t != texts.begin()) out += ' ';
        PutText(out, *t);
    }
    out += '\n';
}

// A reader over the bytes that fails for good at the first thing out of place.
class Fields {
public:
    // Only a view is kept, so the bytes must outlive the reader.
    explicit Fields(std::string_view bytes) : m_rest(bytes) {}
    bool ok() const { return m_ok; }
    bool AtEnd() const { return m_rest.empty(); }

    // Takes text when it comes next; nothing else happens when it does not.
    bool Skip(std::string_view text) {
        // substr stops at the end of the bytes, so a text longer than what is left compares
        // unequal. A miss leaves m_ok as it was, which lets the record loops ask whether another
        // record follows.
        if (!m_ok || m_rest.substr(0, text.size()) != text) return false;
        m_rest.remove_prefix(text.size());
        return true;
    }
    bool Literal(std::string_view text) {
        // Unlike in Skip, a miss here is final: every later read fails too.
        if (!m_ok || m_rest.substr(0, text.size()) != text) return m_ok = false;
        m_rest.remove_prefix(text.size());
        return true;
    }
    // Decimal digits, with a minus for a signed number.
    template <class Int>
    Int Number() {
        // Zero comes back on failure as well, so a caller must check a later Literal or ok()
        // before it trusts the value. from_chars takes no leading blank or plus sign, and a number
        // too large for Int is an error.
        Int value{};
        if (!m_ok) return value;
        const char* end = m_rest.data() + m_rest.size();
        const auto [ptr, ec] = std::from_chars(m_rest.data(), end, value);
        if (ec != std::errc()) {
            m_ok = false;
            return value;
        }
        // from_chars stops at the first byte that is no digit; the separator stays for the caller
        // to take.
        m_rest.remove_prefix(static_cast<std::size_t>(ptr - m_rest.data()));
        return value;
    }
    // Texts separated by one space each, into the strings given.
    void Texts(std::initializer_list<std::string*> into) {
        // There is no early way out: after a failure the remaining strings come back empty, and
        // the caller's next Literal reports it.
        for (std::string* const* t = into.begin(); t != into.end(); ++t) {
            if (t != into.begin()) Literal(" ");
            **t = Text();
        }
    }
    // "<type> <date code> ", as an event's record begins.
    void TypeAndDate(EventRecord& event) {
        event.type = Number<std::int32_t>();
        Literal(" ");
        event.dateCode = Number<DateCode>();
        Literal(" ");
    }
    std::string Text() {
        const std::size_t size = Number<std::size_t>();
        // The size is compared once the colon is gone, so against the bytes left for the text
        // itself: "5:abc" leaves three and fails. A huge length is refused before memory is taken
        // for it.
        if (!Literal(":") || size > m_rest.size()) {
            m_ok = false;
            return {};
        }
        std::string text(m_rest.substr(0, size));
        m_rest.remove_prefix(size);
        return text;
    }

private:
    std::string_view m_rest;
    bool m_ok = true;
};

// 64-bit FNV-1a, with the product wrapping modulo 2^64. The result is part of the state file's
// name, so another hash would no longer find the files already written.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        // Without the cast a byte above 127 could be sign-extended and change the upper bits too.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The event file's name as far as it is plain, to tell the state files apart by eye.
std::string ReadablePart(const std::string& fullPath) {
    std::string name;
    for (char c : AfxGetFileName(fullPath)) {
        // Counted in bytes, as is the replacement below: "my diary.evt" becomes "my_diary.evt",
        // and a two-byte UTF-8 letter becomes two underscores. Names that fall together here are
        // told apart by the hash.
        if (name.size() == 40) break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name;
}

}  // namespace

std::string FormatSyncState(const SyncState& state) {
    // The books alone choose the version, and the parser refuses a version 2 without any.
    std::string out(state.books.empty() ? kHeader : kHeaderWithBooks);
    PutLine(out, "T ", {state.syncToken});
    for (const SyncedItem& i : state.items) {
        PutLine(out, "I " + std::to_string(i.event.type) + ' ' + std::to_string(i.event.dateCode) + ' ',
                {i.uid, i.event.message, i.href, i.etag});
    }
    for (const LeftAloneItem& l : state.leftAlone) PutLine(out, "L ", {l.href, l.etag});
    // Counted over all books, since the end line carries one total.
    std::size_t cards = 0;
    for (const AddressBookState& book : state.books) {
        PutLine(out, "B ", {book.url, book.syncToken});
        for (const CardItem& card : book.cards) {
            ++cards;
            PutLine(out, "C ", {card.href, card.etag, card.uid});
            for (const CardEvent& e : card.events) {
                // Not a PutLine, because a flag follows the text: "E 1 5 2:hi 1".
                out += "E " + std::to_string(e.event.type) + ' ' + std::to_string(e.event.dateCode) + ' ';
                PutText(out, e.event.message);
                out += e.inFile ? " 1\n" : " 0\n";
            }
        }
    }
    // Two items, one object left alone and no books end in "END 2 1"; with one book of three cards
    // it is "END 2 1 1 3".
    out += "END " + std::to_string(state.items.size()) + ' ' + std::to_string(state.leftAlone.size());
    if (!state.books.empty()) out += ' ' + std::to_string(state.books.size()) + ' ' + std::to_string(cards);
    out += '\n';
    return out;
}

std::optional<SyncState> ParseSyncState(std::string_view bytes) {
    if (bytes.size() > kMaxStateBytes) return std::nullopt;
    Fields in(bytes);
    // Skip for the first try, since a miss must leave the reader usable for the other header.
    const bool withBooks = in.Skip(kHeaderWithBooks);
    if (!withBooks && !in.Literal(kHeader)) return std::nullopt;
    SyncState state;
    in.Literal("T ");
    state.syncToken = in.Text();
    if (!in.Literal("\n")) return std::nullopt;
    std::set<std::string> hrefs;
    const auto newHref = [&](const std::string& href) { return !href.empty() && hrefs.insert(href).second; };
    while (in.Skip("I ")) {
        SyncedItem item;
        in.TypeAndDate(item.event);
        in.Texts({&item.uid, &item.event.message, &item.href, &item.etag});
        // This one check covers the whole line, as any field that failed before makes Literal
        // fail.
        if (!in.Literal("\n") || !newHref(item.href)) return std::nullopt;
        state.items.push_back(std::move(item));
    }
    while (in.Skip("L ")) {
        LeftAloneItem left;
        in.Texts({&left.href, &left.etag});
        if (!in.Literal("\n") || !newHref(left.href)) return std::nullopt;
        state.leftAlone.push_back(std::move(left));
    }
    std::set<std::string> books;
    std::size_t cards = 0;
    // In a version 1 file a B line is not taken, and fails at "END " instead.
    while (withBooks && in.Skip("B ")) {
        AddressBookState book;
        in.Texts({&book.url, &book.syncToken});
        if (!in.Literal("\n") || book.url.empty() || !books.insert(book.url).second) return std::nullopt;
        // Made anew for each book: two books may hold the same card href.
        std::set<std::string> cardHrefs;
        while (in.Skip("C ")) {
            CardItem card;
            in.Texts({&card.href, &card.etag, &card.uid});
            if (!in.Literal("\n") || card.href.empty() || !cardHrefs.insert(card.href).second) return std::nullopt;
            while (in.Skip("E ")) {
                CardEvent e;
                in.TypeAndDate(e.event);
                e.event.message = in.Text();
                // The flag must be exactly 0 or 1. For " 12" Skip takes " 1", and the line break
                // is then missed at the 2.
                e.inFile = in.Skip(" 1");
                if (!e.inFile) in.Literal(" 0");
                if (!in.Literal("\n")) return std::nullopt;
                card.events.push_back(std::move(e));
            }
            book.cards.push_back(std::move(card));
            ++cards;
        }
        state.books.push_back(std::move(book));
    }
    in.Literal("END ");
    const std::size_t items = in.Number<std::size_t>();
    in.Literal(" ");
    const std::size_t leftAlone = in.Number<std::size_t>();
    if (withBooks) {
        in.Literal(" ");
        const std::size_t bookCount = in.Number<std::size_t>();
        in.Literal(" ");
        if (bookCount != state.books.size() || in.Number<std::size_t>() != cards || state.books.empty())
            return std::nullopt;
    }
    // Failed numbers read as zero, but the Literal catches them before the counts are believed.
    // AtEnd refuses bytes after the end line.
    if (!in.Literal("\n") || !in.AtEnd() || items != state.items.size() || leftAlone != state.leftAlone.size())
        return std::nullopt;
    return state;
}

std::string PathHash(const std::string& fullPath) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hash(16, '0');
    std::uint64_t value = Fnv1a(fullPath);
    // Filled from the right, four bits at a time, so small values keep their leading zeros: 0x2f
    // gives fourteen zeros and then "2f".
    for (int i = 15; i >= 0; --i, value >>= 4) hash[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return hash;
}

std::string SyncStatePath(const std::string& eventFile, const std::string& exeBaseName) {
    const std::string full = AfxFullPath(eventFile);
    return AfxStateFolderForExe(exeBaseName) + "/" + ReadablePart(full) + "-" + PathHash(full) + ".sync";
}

SyncState LoadSyncState(const std::string& path) {
    std::string bytes;
    if (!AfxReadRegularFile(path, bytes, kMaxStateBytes)) return {};
    return ParseSyncState(bytes).value_or(SyncState{});
}

void SaveSyncState(const std::string& path, const SyncState& state) {
    constexpr unsigned kMode = 0600;
    const std::size_t slash = path.rfind('/');
    // A bare name or a file right under the root has no folder to make.
    if (slash != std::string::npos && slash > 0) AfxMakePrivateFolders(path.substr(0, slash));
    CSafeSaveFile::SaveBytes(path, FormatSyncState(state), kMode, CSafeSaveFile::Links::replace);
    // The save keeps the mode of a file that was there; this one holds the user's addresses.
    struct stat st {};
    // lstat looks at the path itself and not through a link; 07777 compares the special bits along
    // with the permissions.
    if (::lstat(path.c_str(), &st) == 0 && (st.st_mode & 07777) != kMode) ::chmod(path.c_str(), kMode);
}

bool RemoveSyncState(const std::string& path) {
    // The lock file stays: one made anew beside a lock still held would be a second lock.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

SyncStateLock::SyncStateLock(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) AfxMakePrivateFolders(path.substr(0, slash));
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, and with it the
    // lock. O_NOFOLLOW makes the open fail when the lock's name is a symbolic link.
    m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // LOCK_NB answers at once instead of waiting. A failed open also counts as not held.
    m_held = m_fd >= 0 && AfxFlock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

SyncStateLock::~SyncStateLock() {
    // Closing gives up the lock, and the file stays in place.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace calsync
