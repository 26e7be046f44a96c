#include "app/window/shellintegration.h"

#include "app/terminal/desktopentry.h"
#include "app/window/installedentry.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/core/asciitext.h"
#include "platform/core/file.h"
#include "platform/core/ownfolder.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/qstringconv.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace fs = std::filesystem;

namespace {

// An XDG base folder as Qt finds it, when that is an absolute path; else the default below home
// (the variable set to a relative path is to be ignored).
fs::path XdgHome(QStandardPaths::StandardLocation location, const fs::path& fallback) {
    const fs::path value = AfxPathFromQString(QStandardPaths::writableLocation(location));
    return value.is_absolute() ? value : fallback;
}

// The desktop's files and ours are small; a FIFO put in place of one must not block the start.
constexpr std::size_t kMaxDesktopFile = 4 * 1024 * 1024;
constexpr std::size_t kMaxIconFile = 256 * 1024;

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t maxBytes = kMaxDesktopFile) {
    std::string bytes;
    if (!AfxReadRegularFile(path.string(), bytes, maxBytes))
        return std::nullopt;
    return bytes;
}

enum class WriteResult { unchanged, written, failed };

// A verdict on what a file of the registration holds; asked only of a regular file (never a
// link) small enough to be read whole.
using FileTest = std::function<bool(const std::string& bytes)>;

// The file name in the folder below base, written unless what is there passes current. The
// folders are the user's and no link is followed, so neither a link placed there nor root
// started with another user's data home writes anything outside that user's own files.
WriteResult WriteUnlessCurrent(const fs::path& base, const std::string& folder, const std::string& name,
                               std::size_t maxBytes, const FileTest& current,
                               const std::function<std::optional<std::string>()>& make) {
    const std::optional<COwnFolder> dir = COwnFolder::Open(base.string(), folder, true);
    if (!dir)
        return WriteResult::failed;
    if (const std::optional<std::string> bytes = dir->Read(name, maxBytes); bytes && current(*bytes))
        return WriteResult::unchanged;
    const std::optional<std::string> bytes = make();
    return bytes && dir->Write(name, *bytes) ? WriteResult::written : WriteResult::failed;
}

WriteResult WriteIfChanged(const fs::path& base, const std::string& folder, const std::string& name,
                           const std::string& bytes) {
    // A file of another size differs without being read.
    return WriteUnlessCurrent(base, folder, name, bytes.size(),
                              [&](const std::string& there) { return there == bytes; },
                              [&] { return std::optional<std::string>(bytes); });
}

// Removes the file when it is one this program wrote; true when it went.
bool RemoveIfOurs(const fs::path& base, const std::string& folder, const std::string& name, std::size_t maxBytes,
                  const FileTest& ours) {
    const std::optional<COwnFolder> dir = COwnFolder::Open(base.string(), folder, false);
    if (!dir)
        return false;
    const std::optional<std::string> bytes = dir->Read(name, maxBytes);
    return bytes && ours(*bytes) && dir->Remove(name);
}

// A compiled-in icon file's bytes: registered as they are, so a start compares the user's
// copies byte for byte and decodes no picture.
std::optional<std::string> ResourceBytes(const char* path) {
    ProgramResources();  // registers the compiled-in files
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) > kMaxIconFile)
        return std::nullopt;
    return bytes.toStdString();
}

}  // namespace

ShellPlaces ShellPlacesFromEnvironment() {
    const fs::path home = AfxPathFromQString(QDir::homePath());
    ShellPlaces places;
    places.dataHome = XdgHome(QStandardPaths::GenericDataLocation, home / ".local/share");
    // The data home comes first, then $XDG_DATA_DIRS without its relative entries.
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (qsizetype i = 1; i < dataDirs.size(); ++i)
        places.dataDirs.emplace_back(AfxPathFromQString(dataDirs[i]));
    if (places.dataDirs.empty())
        places.dataDirs = {"/usr/local/share", "/usr/share"};
    // Not Qt's templates folder: it takes ~/Templates where user-dirs.dirs names none, a
    // relative value as it stands and an escaped quote with its backslash.
    const fs::path configHome = XdgHome(QStandardPaths::GenericConfigLocation, home / ".config");
    if (auto text = ReadWholeFile(configHome / "user-dirs.dirs"))
        places.templatesDir = TemplatesDirFromUserDirs(*text, home);
    return places;
}

std::optional<fs::path> TemplatesDirFromUserDirs(const std::string& text, const fs::path& home) {
    // Lines of the form XDG_TEMPLATES_DIR="$HOME/Templates" or ="/abs/path"; a backslash
    // takes the next character as it is.
    std::optional<fs::path> found;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t i = line.find_first_not_of(" \t");
        const std::string key = "XDG_TEMPLATES_DIR";
        if (i == std::string::npos || line.compare(i, key.size(), key) != 0)
            continue;
        i = line.find_first_not_of(" \t", i + key.size());
        if (i == std::string::npos || line[i] != '=')
            continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"')
            continue;
        ++i;
        std::string value;
        bool relativeToHome = false;
        if (line.compare(i, 5, "$HOME") == 0) {
            relativeToHome = true;
            i += 5;
        } else if (i >= line.size() || line[i] != '/') {
            continue;
        }
        for (; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            value += line[i];
        }
        fs::path dir = relativeToHome ? fs::path(home.string() + value) : fs::path(value);
        found = dir.lexically_normal();
    }
    if (found && (found->string().empty() ||
                  fs::path(*found / "").lexically_normal() == fs::path(home / "").lexically_normal()))
        return std::nullopt;
    return found;
}

bool GlobClaimedByOtherType(const std::string& pattern, const std::string& mimeType) {
    // Asked by a file name the glob takes, in both cases a glob may be written in; Qt gives the
    // types whose glob matches it best. A type that claims it by this very glob counts; a type
    // of ours, already registered by an earlier start, never does.
    if (!pattern.starts_with("*.") || pattern.size() < 3)
        return false;
    const QString ours = AfxToQString(mimeType);
    const QString glob = AfxToQString(pattern);
    const QMimeDatabase database;
    for (const QString& name : {QStringLiteral("x") + glob.mid(1).toLower(), QStringLiteral("x") + glob.mid(1).toUpper()}) {
        for (const QMimeType& type : database.mimeTypesForFileName(name)) {
            if (type.name() == ours || type.aliases().contains(ours))
                continue;
            const QStringList globs = type.globPatterns();
            if (std::any_of(globs.begin(), globs.end(),
                            [&glob](const QString& other) { return other.compare(glob, Qt::CaseInsensitive) == 0; }))
                return true;
        }
    }
    return false;
}

void LaunchDetached(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args)
        list << AfxPathToQString(arg);
    QProcess::startDetached(AfxPathToQString(program), list);
}

void RegisterShellFileType(const ShellPlaces& places, const std::string& exePath,
                           const ShellDocType& type, bool withIcons, const ShellLauncher& launch) {
    if (type.regFileTypeId.empty() || places.dataHome.empty())
        return;
    bool mimeChanged = false;
    bool desktopChanged = false;
    // Whatever changed before a failure is still made known to the desktop; else a later
    // start, finding its files in place, would never refresh the databases.
    auto refresh = [&] {
        if (mimeChanged && launch)
            launch("update-mime-database", {(places.dataHome / "mime").string()});
        if (desktopChanged && launch)
            launch("update-desktop-database", {(places.dataHome / "applications").string()});
    };
    auto step = [](WriteResult result, bool& changed) {
        if (result == WriteResult::written)
            changed = true;
        return result != WriteResult::failed;
    };

    const std::string fileId = ShellFileId(type);
    const std::string pattern = ShellGlobPattern(type);
    const bool globIsOurs = !type.filterExt.empty() && !GlobClaimedByOtherType(pattern, ShellMimeType(type));

    const std::string packageFolder = "mime/packages";
    const std::string packageName = fileId + ".xml";
    const std::string entryName = fileId + ".desktop";
    auto iconFolder = [](const ThemeIcon& icon) { return std::string("icons/hicolor/") + icon.folder + "/apps"; };
    auto iconName = [&](const ThemeIcon& icon) {
        return fileId + (std::string_view(icon.path).ends_with(".svg") ? ".svg" : ".png");
    };

    if (InstalledEntryRunsProgram(places.dataDirs, fileId, exePath)) {
        // The installed files serve this executable already. Copies of ours would shadow them
        // and outlive the package, pointing at a program removed; those of earlier starts go.
        mimeChanged = RemoveIfOurs(places.dataHome, packageFolder, packageName, kMaxDesktopFile,
                                   [&](const std::string& xml) {
                                       return xml == MimePackageText(type, true) || xml == MimePackageText(type, false);
                                   });
        for (const ThemeIcon& icon : ThemeIcons()) {
            if (const std::optional<std::string> bytes = ResourceBytes(icon.path))
                RemoveIfOurs(places.dataHome, iconFolder(icon), iconName(icon), bytes->size(),
                             [&](const std::string& there) { return there == *bytes; });
        }
        desktopChanged = RemoveIfOurs(places.dataHome, "applications", entryName, kMaxDesktopFile,
                                      [&](const std::string& text) { return IsOwnDesktopEntry(type, text); });
    } else {
        if (!step(WriteIfChanged(places.dataHome, packageFolder, packageName, MimePackageText(type, globIsOurs)),
                  mimeChanged))
            return refresh();

        if (withIcons) {
            bool iconsChanged = false;  // the icon theme looks again by itself; no database
            for (const ThemeIcon& icon : ThemeIcons()) {
                const std::optional<std::string> bytes = ResourceBytes(icon.path);
                if (!bytes || !step(WriteIfChanged(places.dataHome, iconFolder(icon), iconName(icon), *bytes),
                                    iconsChanged))
                    return refresh();
            }
        }

        const std::string execProgram = DesktopExecProgram(exePath);
        if (execProgram.empty())
            return refresh();
        if (!step(WriteIfChanged(places.dataHome, "applications", entryName, DesktopEntryText(type, execProgram)),
                  desktopChanged))
            return refresh();
    }

    // The shell's New menu: an event file without events, which the program opens as an
    // empty document. A file of that name already there is the user's and stays as it is,
    // unless it is the empty file earlier starts wrote.
    if (globIsOurs && places.templatesDir) {
        const std::string templ = ShellTemplateName(type);
        if (const std::optional<COwnFolder> dir = COwnFolder::Open(places.templatesDir->string(), "", false)) {
            if (!dir->Has(templ) || dir->Read(templ, 0))
                dir->Write(templ, EmptyEventFileBytes());
        }
    }
    refresh();
}

namespace {
ShellDocType DocTypeOf(const CSingleDocTemplate& docTemplate, const std::string& appName) {
    ShellDocType type;
    type.appName = appName;
    docTemplate.GetDocString(type.regFileTypeId, CSingleDocTemplate::regFileTypeId);
    docTemplate.GetDocString(type.regFileTypeName, CSingleDocTemplate::regFileTypeName);
    docTemplate.GetDocString(type.filterExt, CSingleDocTemplate::filterExt);
    return type;
}
}  // namespace

void NameWindowsAfterDesktopEntry(const CSingleDocTemplate& docTemplate) {
    if (const std::string fileId = ShellFileId(DocTypeOf(docTemplate, {})); !fileId.empty())
        QGuiApplication::setDesktopFileName(AfxToQString(fileId));
}

void RegisterShellFileTypesForTemplate(const CSingleDocTemplate& docTemplate, const std::string& appName,
                                       bool bCompat) {
    const ShellDocType type = DocTypeOf(docTemplate, appName);
    const std::string exePath = AfxPathFromQString(QCoreApplication::applicationFilePath());
    if (exePath.empty())
        return;
    try {
        RegisterShellFileType(ShellPlacesFromEnvironment(), exePath, type, bCompat);
    } catch (...) {
        // Out of memory, at worst: the start goes on without the registration.
    }
}
