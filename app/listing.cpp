#include "app/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ostream>
#include <variant>

#include "app/settingskeys.h"
#include "app/shellsend.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwstrings.h"
#include "platform/core/profile.h"
#include "platform/core/storedtext.h"

namespace {

struct ListOptions {
    std::optional<std::string> file;
    std::optional<std::int32_t> days;
    bool all = false;
    bool tsv = false;
};

struct UsageError {
    std::string message;
};

std::optional<std::int32_t> ParseDays(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Options after "--list", in any order.
std::variant<ListOptions, UsageError> ParseListOptions(const std::vector<std::string>& args,
                                                       std::size_t first) {
    ListOptions options;
    bool endOfOptions = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && (arg == "--days" || arg.starts_with("--days="))) {
            std::string value;
            if (arg == "--days") {
                if (i + 1 == args.size()) return UsageError{"--days needs a number of days"};
                value = args[++i];
            } else {
                value = arg.substr(7);
            }
            options.days = ParseDays(value);
            if (!options.days) return UsageError{"--days needs a whole number, not '" + value + "'"};
        } else if (!endOfOptions && arg == "--all") {
            options.all = true;
        } else if (!endOfOptions && arg == "--tsv") {
            options.tsv = true;
        } else if (!endOfOptions && arg.size() > 1 && arg.front() == '-') {
            return UsageError{"unknown option '" + arg + "'"};
        } else if (options.file) {
            return UsageError{"only one event file can be listed"};
        } else {
            options.file = arg;
        }
    }
    return options;
}

// The file's events, or the message the window would show for it.
std::optional<std::string> LoadEvents(const std::string& path, CEventList& list) {
    const std::string fullPath = AfxFullPath(path);
    CFile file;
    CFileException error;
    if (!file.Open(fullPath, CFile::modeRead | CFile::shareDenyWrite, &error))
        return error.GetErrorMessage();
    try {
        // An empty file is an empty document, not a damaged one.
        if (file.GetLength() == 0) return std::nullopt;
        CArchive ar(file, CArchive::load);
        if (SerializeEventFile(ar, list) == EventFileResult::formatNotSupported)
            return std::string(kFormatNotSupported);
        ar.Close();
    } catch (...) {
        return DescribeFileRoadError(std::current_exception(), fullPath, fwstr::kFailedToOpenDoc);
    }
    return std::nullopt;
}

// Texts from a file go to a terminal: no control characters, and in TSV no field breaks.
std::string Printable(std::string_view stored) {
    std::string text = StoredTextToUtf8(stored);
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\t' || b == '\n' || b == '\r') c = ' ';
        else if (b < 0x20 || b == 0x7F) c = '?';
    }
    return text;
}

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

    std::vector<std::array<std::string, kColumns>> cells;
    cells.reserve(rows.size() + 1);
    cells.push_back({headings[0], headings[1], headings[2], headings[3], headings[4]});
    for (const UpcomingRow& row : rows)
        cells.push_back({std::string(row.weekday), std::string(row.month), row.dayAndYear, row.years,
                         Printable(row.message)});

    std::size_t widths[kColumns] = {};
    for (const auto& line : cells)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));

    for (const auto& line : cells) {
        std::string text;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::size_t pad = widths[c] - DisplayWidth(line[c]);
            if (c > 0) text += "  ";
            if (rightAligned[c]) text.append(pad, ' ');
            text += line[c];
            if (!rightAligned[c] && c + 1 < kColumns) text.append(pad, ' ');
        }
        out << text << '\n';
    }
}

int RunList(const ListOptions& options, const TerminalContext& context, std::ostream& out,
            std::ostream& err) {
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
    CFileStatus status;
    // A last file that is gone starts an empty document, as the window does; a file the user
    // named must be there.
    if (namedByUser || (!path.empty() && CFile::GetStatus(path, status))) {
        if (auto message = LoadEvents(path, list)) {
            err << *message << '\n';
            return kExitFileError;
        }
    }

    const DateCode today = TodayDateCode();
    const std::vector<UpcomingRow> rows = BuildUpcomingRows(list, today, warningDays, showAll);
    out << FormatLongDate(today) << '\n';
    if (options.tsv) {
        for (const UpcomingRow& row : rows)
            out << row.weekday << '\t' << row.month << '\t' << row.dayAndYear << '\t' << row.years
                << '\t' << Printable(row.message) << '\n';
    } else {
        out << '\n';
        WriteTable(out, rows);
    }
    out.flush();
    return out ? kExitOk : kExitFileError;
}

}  // namespace

std::string UsageText(const std::string& exeName) {
    return "Usage: " + exeName + " [FILE]\n"
           "       " + exeName + " --list [FILE] [--days N] [--all] [--tsv]\n"
           "       " + exeName + " --send TEXT\n"
           "\n"
           "A reminder of birthdays, anniversaries, alarms and annual events.\n"
           "\n"
           "  --list      print today's date and the events due within the warning days\n"
           "              of FILE, or of the event file used last\n"
           "  --days N    list the next N days instead of the warning days of the settings\n"
           "  --all       list every event\n"
           "  --tsv       print the date line, then one line per event with its five\n"
           "              columns separated by tabs\n"
           "  --send TEXT hand a command such as [open(\"/path/x.evt\")] to the running\n"
           "              program\n"
           "  --help      show this help\n"
           "  --version   show the version\n";
}

std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err) {
    if (args.empty()) return std::nullopt;
    const std::string& command = args.front();
    if (command == "--help" || command == "-h") {
        out << UsageText(context.exeName);
        return kExitOk;
    }
    if (command == "--version") {
        out << context.exeName << " 2.0\n";
        return kExitOk;
    }
    if (command == "--list") {
        auto parsed = ParseListOptions(args, 1);
        if (auto* usage = std::get_if<UsageError>(&parsed)) {
            err << context.exeName << ": " << usage->message << "\n\n" << UsageText(context.exeName);
            return kExitUsage;
        }
        return RunList(std::get<ListOptions>(parsed), context, out, err);
    }
    if (command == "--send") return RunSendCommand(args, context, out, err);
    if (command.starts_with("--")) {
        err << context.exeName << ": unknown option '" << command << "'\n\n" << UsageText(context.exeName);
        return kExitUsage;
    }
    return std::nullopt;
}
