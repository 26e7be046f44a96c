#include "app/terminal/listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>

#include "model/eventfile.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwstrings.h"
#include "platform/core/profile.h"
#include "platform/core/settingskeys.h"
#include "platform/core/storedtext.h"

// The file's events, or the message the window would show for it, naming the file once: the
// file-error texts put its path where their wording wants it, the others get it in front.
std::optional<std::string> LoadEvents(const std::string& path, CEventList& list) {
    const std::string fullPath = AfxFullPath(path);
    // An empty name (a script's unset variable) shows as '' where the name would stand.
    if (fullPath.empty()) return FormatFileError(FileErrorCause::fileNotFound, "''");
    const auto namedOnce = [&](const std::string& message) {
        return message.find(fullPath) != std::string::npos ? message : fullPath + ": " + message;
    };
    CFile file;
    CFileException error;
    if (!file.Open(fullPath, CFile::modeRead | CFile::shareDenyWrite, &error))
        return namedOnce(error.GetErrorMessage());
    try {
        if (ReadEventFile(file, list) == EventFileResult::formatNotSupported) return namedOnce(kFormatNotSupported);
    } catch (...) {
        if (auto message = DescribeFileRoadError(std::current_exception(), fullPath, fwstr::kFailedToOpenDoc))
            return namedOnce(*message);
    }
    return std::nullopt;
}


namespace {

// Text a terminal shows as it is: printable ASCII, the usual case, needs no conversion.
bool IsPlainAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) - 0x20u >= 0x5Fu) return false;
    return true;
}

}  // namespace

// Texts from a file go to a terminal: no control characters (C0, DEL and the C1 range
// U+0080..U+009F, which some terminals obey as they obey ESC), and in TSV no field breaks.
void AppendPrintable(std::string& out, std::string_view stored) {
    if (IsPlainAscii(stored)) {
        out += stored;
        return;
    }
    const std::string text = StoredTextToUtf8(stored);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\t' || b == '\n' || b == '\r') {
            out += ' ';
        } else if (b < 0x20 || b == 0x7F) {
            out += '?';
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            out += '?';  // the text is valid UTF-8, so the next byte is 0x80 or above
            ++i;
        } else {
            out += text[i];
        }
    }
}

std::string Printable(std::string_view stored) {
    std::string text;
    AppendPrintable(text, stored);
    return text;
}

ChosenEventFile ChooseEventFile(const std::optional<std::string>& file, const TerminalContext& context) {
    ChosenEventFile chosen;
    chosen.named = file.has_value();
    const std::string path = file ? *file
                                  : GetPrivateProfileString(settings::kRecentFileList, settings::kLastFileKey, "",
                                                            context.profilePath);
    if (!path.empty()) chosen.fullPath = AfxFullPath(path);
    if (!chosen.fullPath.empty()) return chosen;
    // An empty name (a script's unset variable) shows as '' where the name would stand.
    chosen.reason = chosen.named ? FormatFileError(FileErrorCause::fileNotFound, "''")
                                 : "no event file has been used yet; name one";
    return chosen;
}

namespace {

// The listing's columns; the message stands last, so its width never pads anything.
constexpr std::size_t kColumns = 6;
constexpr const char* kHeadings[kColumns] = {"Day", "Month", "Day, Year", "Years", "Kind", "Event"};
constexpr bool kRightAligned[kColumns] = {false, false, true, true, false, false};

// Written in blocks of 64 KiB: a listing of many rows makes one stream call per block, not
// several per row.
class BlockWriter {
public:
    explicit BlockWriter(std::ostream& out) : m_out(out) {}
    ~BlockWriter() { Flush(); }
    std::string& text() { return m_text; }
    void RowDone() {
        m_text += '\n';
        if (m_text.size() >= kBlock) Flush();
    }
    void Flush() {
        m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_text.clear();
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::ostream& m_out;
    std::string m_text;
};

// One pass over the due records, handing each row's cells (the message as stored) to write.
// The rows are not kept: a listing of every event of a large file would hold them all. Every
// cell but the message is ASCII from the program's own tables, so its width is its length.
template <bool kReadsMessages = true, class Write>
void ForEachListedRow(const CEventList& list, DateCode today, std::int32_t warningDays, bool showAll,
                      Write&& write) {
    UpcomingDates dates;
    ForEachUpcoming<kReadsMessages>(list, today, warningDays, showAll, [&](const EventEntry& entry) {
        dates.Take(entry.m_nNextCode);
        const std::string years = UpcomingYears(entry);
        const std::string_view cells[kColumns] = {dates.weekday, dates.month, dates.dayAndYear, years,
                                                  EventKindName(entry.m_nType), entry.m_strMessage};
        write(cells);
    });
}

// Tab-separated, the kind last so that the fields scripts read keep their places.
void WriteTsv(BlockWriter& writer, const CEventList& list, DateCode today, std::int32_t warningDays, bool showAll) {
    ForEachListedRow(list, today, warningDays, showAll, [&](const std::string_view (&cells)[kColumns]) {
        std::string& text = writer.text();
        for (const std::size_t c : {0, 1, 2, 3, 5, 4}) {
            if (c != 0) text += '\t';
            if (c == 5) AppendPrintable(text, cells[c]);
            else text += cells[c];
        }
        writer.RowDone();
    });
}

// Headed and aligned: a first pass measures the columns, a second writes the rows. False, and
// nothing written, when no row is due.
bool WriteTable(BlockWriter& writer, const CEventList& list, DateCode today, std::int32_t warningDays, bool showAll) {
    std::size_t widths[kColumns] = {};
    for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::string_view(kHeadings[c]).size();
    bool any = false;
    ForEachListedRow<false>(list, today, warningDays, showAll, [&](const std::string_view (&cells)[kColumns]) {
        for (std::size_t c = 0; c + 1 < kColumns; ++c) widths[c] = std::max(widths[c], cells[c].size());
        any = true;
    });
    if (!any) return false;
    const auto line = [&](const std::string_view (&cells)[kColumns]) {
        std::string& text = writer.text();
        for (std::size_t c = 0; c < kColumns; ++c) {
            if (c > 0) text += "  ";
            if (c + 1 == kColumns) {
                AppendPrintable(text, cells[c]);
                break;
            }
            const std::size_t pad = widths[c] - cells[c].size();
            if (kRightAligned[c]) text.append(pad, ' ');
            text += cells[c];
            if (!kRightAligned[c]) text.append(pad, ' ');
        }
        writer.RowDone();
    };
    std::string_view headings[kColumns];
    for (std::size_t c = 0; c < kColumns; ++c) headings[c] = kHeadings[c];
    line(headings);
    ForEachListedRow(list, today, warningDays, showAll, line);
    return true;
}

}  // namespace

int RunListing(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
               std::ostream& err, const ListingHook& hook) {
    // The same reads, in the same order, as the window's start-up.
    std::int32_t warningDays = GetPrivateProfileInt(settings::kEventCodes, settings::kWarningDays,
                                                    settings::kDefaultWarningDays, context.profilePath);
    bool showAll = GetPrivateProfileInt(settings::kEventCodes, settings::kShowAll,
                                        settings::kDefaultShowAll, context.profilePath) != 0;
    const ChosenEventFile chosen = ChooseEventFile(options.file, context);
    if (options.days) warningDays = *options.days;
    if (options.all) showAll = true;

    CEventList list;
    std::vector<CEventList::NewEvent> turnedAway;
    if (hook) list.CollectTurnedAway(&turnedAway);
    CFileStatus status;
    // A last file that is gone starts an empty document, as the window does, but the user
    // is told why the list is empty; a file the user named must be there.
    if (chosen.fullPath.empty()) {
        err << context.exeName << ": " << chosen.reason << '\n';
        if (chosen.named) return kExitFileError;
    } else if (!chosen.named && !CFile::GetStatus(chosen.fullPath, status)) {
        err << context.exeName << ": " << chosen.fullPath << ": the event file used last is gone\n";
    } else if (auto message = LoadEvents(chosen.fullPath, list)) {
        err << context.exeName << ": " << *message << '\n';
        return kExitFileError;
    }

    const DateCode today = TodayDateCode();
    if (hook) {
        const std::vector<UpcomingRow> rows = BuildUpcomingRows(list, today, warningDays, showAll);
        hook({today, warningDays, showAll, chosen.fullPath, list, rows, turnedAway});
    }
    {
        BlockWriter writer(out);
        writer.text() += FormatLongDate(today);
        writer.RowDone();
        if (options.tsv) {
            WriteTsv(writer, list, today, warningDays, showAll);
        } else {
            writer.RowDone();
            if (!WriteTable(writer, list, today, warningDays, showAll)) {
                writer.text() += NothingDueText(warningDays, showAll);
                writer.RowDone();
            }
        }
    }
    return FinishOutput(out, err, context);
}
