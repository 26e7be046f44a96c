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


// Texts from a file go to a terminal: no control characters (C0, DEL and the C1 range
// U+0080..U+009F, which some terminals obey as they obey ESC), and in TSV no field breaks.
std::string Printable(std::string_view stored) {
    std::string text = StoredTextToUtf8(stored);
    bool c1 = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\t' || b == '\n' || b == '\r') text[i] = ' ';
        else if (b < 0x20 || b == 0x7F) text[i] = '?';
        else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            c1 = true;  // the text is valid UTF-8, so the next byte is 0x80 or above
    }
    if (c1) {
        std::string cleaned;
        cleaned.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                cleaned += '?';
                ++i;
            } else {
                cleaned += text[i];
            }
        }
        text = std::move(cleaned);
    }
    return text;
}

namespace {

// Columns are measured in characters, not bytes.
std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    return width;
}

void WriteTable(std::ostream& out, const std::vector<UpcomingRow>& rows) {
    constexpr std::size_t kColumns = 5;
    const char* headings[kColumns] = {"Day", "Month", "Day, Year", "Years", "Event"};
    const bool rightAligned[kColumns] = {false, false, true, true, false};

    // Only the messages need new text; the other cells are views of the rows.
    std::vector<std::string> messages;
    messages.reserve(rows.size());
    for (const UpcomingRow& row : rows) messages.push_back(Printable(row.message));
    const auto cell = [&](std::size_t line, std::size_t c) -> std::string_view {
        if (line == 0) return headings[c];
        const UpcomingRow& row = rows[line - 1];
        const std::string_view cells[kColumns] = {row.weekday, row.month, row.dayAndYear, row.years, messages[line - 1]};
        return cells[c];
    };

    std::size_t widths[kColumns] = {};
    for (std::size_t line = 0; line <= rows.size(); ++line)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], DisplayWidth(cell(line, c)));

    for (std::size_t line = 0; line <= rows.size(); ++line) {
        std::string text;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string_view value = cell(line, c);
            const std::size_t pad = widths[c] - DisplayWidth(value);
            if (c > 0) text += "  ";
            if (rightAligned[c]) text.append(pad, ' ');
            text += value;
            if (!rightAligned[c] && c + 1 < kColumns) text.append(pad, ' ');
        }
        out << text << '\n';
    }
}

// In place of a table without rows: what was looked at and found empty.
std::string NothingDue(bool showAll, std::int32_t warningDays) {
    if (showAll) return "No events.";
    if (warningDays == 1) return "No events in the next day.";
    return "No events in the next " + std::to_string(warningDays) + " days.";
}

}  // namespace

int RunListing(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
               std::ostream& err, const ListingHook& hook) {
    // The same reads, in the same order, as the window's start-up.
    std::int32_t warningDays = GetPrivateProfileInt(settings::kEventCodes, settings::kWarningDays,
                                                    settings::kDefaultWarningDays, context.profilePath);
    bool showAll = GetPrivateProfileInt(settings::kEventCodes, settings::kShowAll,
                                        settings::kDefaultShowAll, context.profilePath) != 0;
    std::string path;
    bool namedByUser = false;
    if (options.file) {
        path = *options.file;
        namedByUser = true;
    } else {
        path = GetPrivateProfileString(settings::kRecentFileList, settings::kLastFileKey, "",
                                       context.profilePath);
    }
    if (options.days) warningDays = *options.days;
    if (options.all) showAll = true;

    CEventList list;
    std::vector<CEventList::NewEvent> turnedAway;
    if (hook) list.CollectTurnedAway(&turnedAway);
    CFileStatus status;
    // A last file that is gone starts an empty document, as the window does, but the user
    // is told why the list is empty; a file the user named must be there.
    if (!namedByUser && path.empty()) {
        err << context.exeName << ": no event file has been used yet\n";
    } else if (!namedByUser && !CFile::GetStatus(path, status)) {
        err << context.exeName << ": " << path << ": the event file used last is gone\n";
    } else if (auto message = LoadEvents(path, list)) {
        err << context.exeName << ": " << *message << '\n';
        return kExitFileError;
    }

    const DateCode today = TodayDateCode();
    const std::vector<UpcomingRow> rows = BuildUpcomingRows(list, today, warningDays, showAll);
    if (hook) hook({today, warningDays, showAll, path.empty() ? path : AfxFullPath(path), list, rows, turnedAway});
    out << FormatLongDate(today) << '\n';
    if (options.tsv) {
        for (const UpcomingRow& row : rows)
            out << row.weekday << '\t' << row.month << '\t' << row.dayAndYear << '\t' << row.years
                << '\t' << Printable(row.message) << '\n';
    } else if (rows.empty()) {
        out << '\n' << NothingDue(showAll, warningDays) << '\n';
    } else {
        out << '\n';
        WriteTable(out, rows);
    }
    return FinishOutput(out, err, context);
}
