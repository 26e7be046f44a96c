#include "app/terminal/atlogin.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "app/terminal/desktopentry.h"
#include "platform/core/safesavefile.h"
#include "platform/core/fileerror.h"
#include "platform/core/profile.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntryFile = 64 * 1024;
constexpr const char* kNotifyOption = "--notify";
constexpr const char* kDailyOption = "--daily";

struct ChoiceName {
    AtLoginChoice choice;
    const char* name;
};
constexpr ChoiceName kChoiceNames[] = {
    {AtLoginChoice::off, "off"},
    {AtLoginChoice::notify, "notify"},
    {AtLoginChoice::window, "window"},
};

// The entry's text as the desktop reads it (through a link, as it does); none when there is
// no readable file of reasonable size.
std::optional<std::string> ReadEntry(const fs::path& path) {
    std::string text;
    if (!AfxReadRegularFile(path.string(), text, kMaxEntryFile))
        return std::nullopt;
    return text;
}

std::optional<std::string> SystemEntry(const AutostartPlaces& places) {
    for (const fs::path& dir : places.systemDirs) {
        if (auto text = ReadEntry(dir / kAutostartFileName))
            return text;
    }
    return std::nullopt;
}

// The entry starts this program: the first word of its command names an executable of the
// same name, wherever it lies (an installed copy and a build of it are both this program).
bool StartsProgram(std::string_view text, const std::string& exePath) {
    const std::optional<std::string> exec = DesktopEntryValue(text, "Exec");
    if (!exec)
        return false;
    const std::vector<std::string> args = DesktopExecArguments(*exec);
    return !args.empty() && AfxExeBaseName(args.front()) == AfxExeBaseName(exePath);
}

std::string ErrnoMessage(int err, const fs::path& path) {
    return CFileException::FromErrno(err, path.string()).GetErrorMessage();
}

std::optional<std::string> WriteEntry(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return ErrnoMessage(ec.value(), path.parent_path());
    try {
        CSafeSaveFile::SaveBytes(path.string(), text, 0666, CSafeSaveFile::Links::replace);
    } catch (const CFileException& e) {
        return e.GetErrorMessage();
    }
    return std::nullopt;
}

}  // namespace

const char* AtLoginChoiceName(AtLoginChoice choice) {
    for (const ChoiceName& c : kChoiceNames) {
        if (c.choice == choice)
            return c.name;
    }
    return "off";
}

std::optional<AtLoginChoice> AtLoginChoiceFromName(std::string_view name) {
    for (const ChoiceName& c : kChoiceNames) {
        if (name == c.name)
            return c.choice;
    }
    return std::nullopt;
}

AutostartPlaces AutostartPlacesFromEnvironment() {
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    AutostartPlaces places;
    places.userDir = fs::path(AfxConfigHome()) / "autostart";
    // Relative folders are to be ignored, as if unset.
    std::stringstream dirs(configDirs ? configDirs : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (fs::path(dir).is_absolute())
            places.systemDirs.push_back(fs::path(dir) / "autostart");
    }
    if (places.systemDirs.empty())
        places.systemDirs.push_back("/etc/xdg/autostart");
    return places;
}

std::string AtLoginEntryText(AtLoginChoice choice, const std::string& exePath) {
    const bool notify = choice == AtLoginChoice::notify;
    const std::string execProgram = DesktopExecProgram(exePath);
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Yorvel\n";
    text += notify ? "Comment=Shows a notification of the events due within the warning days\n"
                   : "Comment=Lists the events due within the warning days\n";
    if (choice != AtLoginChoice::off)
        text += "TryExec=" + DesktopStringEscaped(exePath) + "\n";
    text += "Exec=" + execProgram +
            (notify ? std::string(" ") + kNotifyOption + " " + kDailyOption : std::string()) + "\n";
    text += "Icon=yorvel32\n"
            "Terminal=false\n";
    if (choice == AtLoginChoice::off)
        text += "Hidden=true\n";
    return text;
}

namespace {

// The arguments after the program of an entry that starts something; none for an entry that
// is off.
std::optional<std::vector<std::string>> EntryOptions(std::string_view text) {
    if (DesktopEntryValue(text, "Hidden") == "true" ||
        DesktopEntryValue(text, "X-GNOME-Autostart-enabled") == "false")
        return std::nullopt;
    const std::optional<std::string> exec = DesktopEntryValue(text, "Exec");
    if (!exec)
        return std::nullopt;  // nothing to start
    std::vector<std::string> args = DesktopExecArguments(*exec);
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

bool Has(const std::vector<std::string>& options, const char* option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// The entry in force: the user's, else the first system folder's.
std::optional<std::string> EntryInForce(const AutostartPlaces& places) {
    if (auto text = ReadEntry(places.userDir / kAutostartFileName))
        return text;
    return SystemEntry(places);
}

}  // namespace

AtLoginChoice AtLoginChoiceOfEntry(std::string_view text) {
    const auto options = EntryOptions(text);
    if (!options)
        return AtLoginChoice::off;
    return Has(*options, kNotifyOption) ? AtLoginChoice::notify : AtLoginChoice::window;
}

bool AtLoginEntryIsDaily(std::string_view text) {
    const auto options = EntryOptions(text);
    return options && Has(*options, kNotifyOption) && Has(*options, kDailyOption);
}

AtLoginChoice ReadAtLoginChoice(const AutostartPlaces& places) {
    const std::optional<std::string> text = EntryInForce(places);
    return text ? AtLoginChoiceOfEntry(*text) : AtLoginChoice::off;
}

bool ReadAtLoginDaily(const AutostartPlaces& places) {
    const std::optional<std::string> text = EntryInForce(places);
    return text && AtLoginEntryIsDaily(*text);
}

void RenewAtLoginEntry(const AutostartPlaces& places) {
    const fs::path entry = places.userDir / kAutostartFileName;
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const std::optional<std::string> text = ReadEntry(entry);
    const std::optional<std::string> exec = text ? DesktopEntryValue(*text, "Exec") : std::nullopt;
    const std::vector<std::string> args = exec ? DesktopExecArguments(*exec) : std::vector<std::string>{};
    if (args.empty())
        return;
    // Only the very text an earlier version wrote, for the program it names: an entry the
    // user edited keeps its own words.
    const std::string renewed = AtLoginEntryText(AtLoginChoice::notify, args.front());
    std::string earlier = renewed;
    const std::string daily = std::string(" ") + kDailyOption + "\n";
    earlier.replace(earlier.find(daily), daily.size(), "\n");
    if (*text == earlier)
        WriteEntry(entry, renewed);
}

std::optional<std::string> SetAtLoginChoice(const AutostartPlaces& places, const std::string& exePath,
                                            AtLoginChoice choice) {
    if (exePath.empty())
        return std::string("The program's own file cannot be found, so no entry can start it.");
    const fs::path entry = places.userDir / kAutostartFileName;
    struct stat st {};
    const bool present = ::lstat(entry.c_str(), &st) == 0;
    if (!present && errno != ENOENT)
        return ErrnoMessage(errno, entry);
    if (present) {
        // A folder or a device there is nothing this program made; a link is judged by what
        // it leads to, as the desktop reads it.
        const std::optional<std::string> text = ReadEntry(entry);
        if (!text)
            return entry.string() + " is not an entry this program can read; it is left as it is.";
        if (!StartsProgram(*text, exePath))
            return entry.string() + " starts another program; it is left as it is.";
    }

    const std::optional<std::string> system = SystemEntry(places);
    if (choice == AtLoginChoice::off &&
        (!system || AtLoginChoiceOfEntry(*system) == AtLoginChoice::off)) {
        // Nothing but our own entry would start the program: it goes (a link itself, never
        // where it points).
        if (present && ::unlink(entry.c_str()) != 0)
            return ErrnoMessage(errno, entry);
        return std::nullopt;
    }

    if (DesktopExecProgram(exePath).empty())
        return exePath + " cannot be named in a desktop entry: its name is not UTF-8.";
    return WriteEntry(entry, AtLoginEntryText(choice, exePath));
}
