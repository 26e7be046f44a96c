#include "app/window/shellintegration.h"

#include "app/terminal/desktopentry.h"
#include "app/window/installedentry.h"

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "tests/support/processes.h"
#include "tests/support/testenv.h"

namespace fs = std::filesystem;

namespace {

const ShellDocType kType{"Yorvel", "Yorvel32.Document", "Events Document", ".EVT"};

// Counts the database refreshes instead of starting them.
struct LaunchLog {
    std::vector<std::string> programs;
    ShellLauncher launcher() {
        return [this](const std::string& program, const std::vector<std::string>&) { programs.push_back(program); };
    }
};

// A user's home with its data folder, an empty installed data folder and a templates folder.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        fs::create_directories(installed());
        fs::create_directories(templates());
        places.dataHome = user.dataDir();
        places.dataDirs = {installed()};
        places.templatesDir = templates();
    }
    fs::path installed() const { return fs::path(user.home()) / "usr-share"; }
    fs::path templates() const { return fs::path(user.home()) / "Templates"; }
    fs::path data(const std::string& relative) const { return fs::path(user.dataDir()) / relative; }
    fs::path entry() const { return data("applications/yorvel32.desktop"); }
    fs::path package() const { return data("mime/packages/yorvel32.xml"); }
    fs::path templ() const { return templates() / "Events Document.evt"; }
    std::string exe() const { return user.home() + "/bin/yorvel32"; }

    std::vector<std::string> Register(const std::string& exePath) {
        LaunchLog log;
        RegisterShellFileType(places, exePath, kType, true, log.launcher());
        return log.programs;
    }

    ScopedUserHome user;
    ShellPlaces places;
};

using Programs = std::vector<std::string>;
const Programs kBothRefreshes{"update-mime-database", "update-desktop-database"};

// The Exec value read back as a launcher reads it: the string escapes, then the quoting, then
// the field codes, with file standing for %f.
std::vector<std::string> ExecArguments(const std::string& value, const std::string& file) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const char c = value[++i];
        unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    std::vector<std::string> args;
    std::string arg;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < unescaped.size()) {
                const char next = unescaped[++i];
                EXPECT_TRUE(next == '"' || next == '`' || next == '$' || next == '\\') << "bad escape " << next;
                arg += next;
            } else {
                arg += c;
            }
        } else if (c == ' ') {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            inArg = true;
            if (c == '"')
                quoted = true;
            else
                arg += c;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote in " << value;
    if (inArg)
        args.push_back(arg);
    for (std::string& a : args) {
        std::string expanded;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '%' && i + 1 < a.size()) {
                const char code = a[++i];
                if (code == '%')
                    expanded += '%';
                else if (code == 'f')
                    expanded += file;
                else
                    ADD_FAILURE() << "field code %" << code << " in " << value;
            } else {
                expanded += a[i];
            }
        }
        a = expanded;
    }
    return args;
}

std::map<std::string, std::string> DesktopKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (auto eq = line.find('='); eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// desktop-file-validate's verdict, or nullopt when the tool is missing.
std::optional<std::string> ValidationErrors(const fs::path& file) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("desktop-file-validate", {QString::fromStdString(file.string())});
    if (!p.waitForStarted())
        return std::nullopt;
    p.waitForFinished();
    const std::string out = p.readAll().toStdString();
    return p.exitCode() == 0 && out.find("error") == std::string::npos ? std::string() : out + " (exit " + std::to_string(p.exitCode()) + ")";
}

}  // namespace

TEST_F(ShellFixture, FirstStartWritesEveryEntryAndRefreshesBothDatabases) {
    EXPECT_EQ(Register(exe()), kBothRefreshes);

    const std::string xml = ReadFileText(package().string());
    EXPECT_NE(xml.find("type=\"application/x-yorvel32-document\""), std::string::npos);
    EXPECT_NE(xml.find("<comment>Events Document</comment>"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.evt\"/>"), std::string::npos);

    const auto keys = DesktopKeys(ReadFileText(entry().string()));
    EXPECT_EQ(keys.at("MimeType"), "application/x-yorvel32-document;");
    EXPECT_EQ(keys.at("Icon"), "yorvel32");
    // "--" first: the file manager's name is a file even when it looks like a flag.
    EXPECT_EQ(ExecArguments(keys.at("Exec"), "/x/a.evt"), (std::vector<std::string>{exe(), "--", "/x/a.evt"}));
    EXPECT_EQ(keys.count("Actions"), 0u) << "no print action";

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(QString::fromStdString(data("icons/hicolor/" + dir + "/apps/yorvel32.png").string()), "PNG");
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    EXPECT_NE(ReadFileText(data("icons/hicolor/scalable/apps/yorvel32.svg").string()).find("<svg"), std::string::npos);
    // An event file without events, not a file of length 0: content-sniffing file managers
    // take every empty file for plain text.
    ASSERT_TRUE(fs::exists(templ()));
    const std::vector<std::uint8_t> bytes = ReadFileBytes(templ().string());
    CArchive ar{std::span<const std::uint8_t>(bytes)};
    CEventList list;
    EXPECT_EQ(SerializeEventFile(ar, list), EventFileResult::ok);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(bytes.size(), 27u) << "header, marker and a count of 0, nothing else";

    if (auto errors = ValidationErrors(entry())) {
        EXPECT_EQ(*errors, "");
    }
}

TEST_F(ShellFixture, SecondStartChangesNothing) {
    Register(exe());
    std::map<fs::path, std::pair<fs::file_time_type, ino_t>> before;
    for (const auto& f : fs::recursive_directory_iterator(user.home())) {
        struct stat st {};
        stat(f.path().c_str(), &st);
        before[f.path()] = {f.last_write_time(), st.st_ino};
    }
    EXPECT_EQ(Register(exe()), Programs{});
    std::size_t seen = 0;
    for (const auto& f : fs::recursive_directory_iterator(user.home())) {
        SCOPED_TRACE(f.path().string());
        struct stat st {};
        stat(f.path().c_str(), &st);
        ASSERT_EQ(before.count(f.path()), 1u) << "new file";
        EXPECT_EQ(before[f.path()], std::make_pair(f.last_write_time(), st.st_ino));
        ++seen;
    }
    EXPECT_EQ(seen, before.size());
}

// An icon file whose bytes are not the program's is written again, whatever picture it shows:
// a start compares bytes and decodes no picture.
TEST_F(ShellFixture, IconsAreComparedByTheirBytes) {
    Register(exe());
    const fs::path icon16 = data("icons/hicolor/16x16/apps/yorvel32.png");
    const fs::path icon48 = data("icons/hicolor/48x48/apps/yorvel32.png");
    const fs::path svg = data("icons/hicolor/scalable/apps/yorvel32.svg");
    const std::vector<std::uint8_t> original = ReadFileBytes(icon48.string());
    const std::vector<std::uint8_t> original16 = ReadFileBytes(icon16.string());
    const std::vector<std::uint8_t> originalSvg = ReadFileBytes(svg.string());

    QImage same(QString::fromStdString(icon16.string()), "PNG");
    ASSERT_FALSE(same.isNull());
    QImage other(48, 48, QImage::Format_ARGB32);
    other.fill(Qt::red);
    const struct {
        const char* name;
        fs::path file;
        std::function<void()> damage;
        const std::vector<std::uint8_t>& bytes;
    } kDamages[] = {
        {"cut short", icon48, [&] { WriteFileText(icon48.string(), std::string(original.begin(), original.begin() + 40)); }, original},
        {"not a picture", icon48, [&] { WriteFileText(icon48.string(), "GIF89a"); }, original},
        {"empty", icon48, [&] { WriteFileText(icon48.string(), ""); }, original},
        {"another picture", icon48, [&] { other.save(QString::fromStdString(icon48.string()), "PNG"); }, original},
        {"the same picture compressed otherwise", icon16,
         [&] { same.save(QString::fromStdString(icon16.string()), "PNG", 0); }, original16},
        {"an SVG edited", svg, [&] { WriteFileText(svg.string(), "<svg/>"); }, originalSvg},
    };
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        damage.damage();
        ASSERT_NE(ReadFileBytes(damage.file.string()), damage.bytes);
        EXPECT_EQ(Register(exe()), Programs{}) << "an icon needs no database";
        EXPECT_EQ(ReadFileBytes(damage.file.string()), damage.bytes);
    }
}

// A real launcher (GLib's, through gio) given the entry: the arguments the program receives.
// Nullopt when gio is missing.
std::optional<std::vector<std::string>> LaunchedArguments(const fs::path& entry, const fs::path& out,
                                                          const std::string& file) {
    fs::remove(out);
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("YORVEL_ARGS_OUT", QString::fromStdString(out.string()));
    gio.setProcessEnvironment(env);
    gio.start("gio", {"launch", QString::fromStdString(entry.string()), QString::fromStdString(file)});
    if (!gio.waitForStarted())
        return std::nullopt;
    gio.waitForFinished();
    // The launched program runs on its own; it writes its arguments, then renames the file.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        QThread::msleep(20);
    if (!fs::exists(out))
        return std::vector<std::string>{"nothing launched: " + gio.readAllStandardError().toStdString()};
    std::vector<std::string> args;
    std::stringstream in(ReadFileText(out.string()));
    for (std::string arg; std::getline(in, arg, '\0');)
        args.push_back(arg);
    return args;
}

TEST_F(ShellFixture, MovedExecutableRewritesTheCommandWithExactlyOnePathArgument) {
    Register(exe());
    const char* const kFolders[] = {
        "/My Programs",
        "/\"quoted\" and 'single'",
        "/$HOME and ${x}",
        "/100%f %% %u",
        "/back\\slash\\\\s\\n",
        "/`id`;|&<>*?#()~",
        "/tab\tand\nnewline",
    };
    const std::string file = user.home() + "/my file.evt";
    for (const char* folder : kFolders) {
        SCOPED_TRACE(folder);
        const fs::path program = fs::path(user.home() + folder) / "yorvel32";
        fs::create_directories(program.parent_path());
        WriteFileText(program.string(),
                      "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done >\"$YORVEL_ARGS_OUT.part\"\n"
                      "mv \"$YORVEL_ARGS_OUT.part\" \"$YORVEL_ARGS_OUT\"\n");
        fs::permissions(program, fs::perms::owner_all);

        EXPECT_EQ(Register(program.string()), Programs{"update-desktop-database"});
        const auto keys = DesktopKeys(ReadFileText(entry().string()));
        EXPECT_EQ(ExecArguments(keys.at("Exec"), file), (std::vector<std::string>{program.string(), "--", file}));
        if (auto errors = ValidationErrors(entry())) {
            EXPECT_EQ(*errors, "");
        }
        // GLib looks for the program before it expands "%%", so it refuses such an entry.
        const bool glibFindsIt = std::string(folder).find('%') == std::string::npos;
        if (auto launched = glibFindsIt ? LaunchedArguments(entry(), user.home() + "/args", file) : std::nullopt) {
            EXPECT_EQ(*launched, (std::vector<std::string>{program.string(), "--", file}));
        }
    }
}

TEST_F(ShellFixture, PathThatIsNotUtf8WritesNoEntry) {
    EXPECT_EQ(Register("/opt/caf\xe9/yorvel32"), Programs{"update-mime-database"});
    EXPECT_FALSE(fs::exists(entry()));
}

// A shared-mime-info package of one type with one glob, as another program installs it.
std::string OtherPackage(const char* type, const char* glob) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"") + type + "\">\n    <comment>Other</comment>\n    " + glob +
           "\n  </mime-type>\n</mime-info>\n";
}

// Each case in a process of its own: Qt reads the MIME database once and looks again only
// after seconds, so one process could not see the cases' databases in turn.
TEST_F(ShellFixture, ExtensionClaimedByAnotherTypeKeepsItsOwner) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct ClaimCase {
        const char* name;
        const char* type;  // of the package put in place, under mime/packages
        const char* glob;
        bool user;         // in the user's data home, else in an installed folder
        bool compiled;     // the folder's mime.cache made, as packages have it
        bool claimed;
    };
    const ClaimCase kCases[] = {
        {"a package of an installed folder", "application/x-winevent", "<glob pattern=\"*.evt\"/>", false, false, true},
        {"the same, compiled", "application/x-winevent", "<glob pattern=\"*.evt\"/>", false, true, true},
        {"another case, case-sensitive", "application/x-winevent", "<glob pattern=\"*.EVT\" case-sensitive=\"true\"/>",
         false, true, true},
        {"the user's own database", "application/x-winevent", "<glob pattern=\"*.evt\"/>", true, true, true},
        {"our own claim", "application/x-yorvel32-document", "<glob pattern=\"*.evt\"/>", false, true, false},
        {"a longer pattern", "application/x-other", "<glob pattern=\"*.evtx\"/>", false, true, false},
    };
    // The package and the template as one start leaves them: bit 0 the glob, bit 1 the template.
    const auto registration = [this](const ClaimCase& c) {
        const fs::path inst = installed();
        const fs::path mimeDir = (c.user ? fs::path(user.dataDir()) : inst) / "mime";
        fs::create_directories(mimeDir / "packages");
        WriteFileText((mimeDir / "packages/other.xml").string(), OtherPackage(c.type, c.glob));
        if (c.compiled && QProcess::execute("update-mime-database", {QString::fromStdString(mimeDir.string())}) != 0)
            ::_exit(10);
        ScopedEnv dirs("XDG_DATA_DIRS", inst.string());
        LaunchLog log;
        RegisterShellFileType(places, exe(), kType, true, log.launcher());
        const std::string xml = ReadFileText(package().string());
        if (log.programs != kBothRefreshes || xml.find("<comment>Events Document</comment>") == std::string::npos ||
            xml.find("<magic") == std::string::npos)
            ::_exit(11);
        const bool glob = xml.find("<glob pattern=\"*.evt\"/>") != std::string::npos;
        ::_exit((glob ? 1 : 0) | (fs::exists(templ()) ? 2 : 0));
    };
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(registration(c), testing::ExitedWithCode(c.claimed ? 0 : 3), "")
            << "the glob and the template only where no other type claims the extension";
    }
}

// Once a start has registered the type and the database holds it, the next start does not
// take its own claim for another's.
TEST_F(ShellFixture, OurOwnRegisteredGlobIsKeptAtTheNextStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    const auto nextStart = [this] {
        // As the earlier start left it, made without asking Qt's database, which this process
        // must first read below.
        fs::create_directories(package().parent_path());
        WriteFileText(package().string(), MimePackageText(kType, true));
        if (QProcess::execute("update-mime-database", {QString::fromStdString(data("mime").string())}) != 0 ||
            !fs::exists(data("mime/mime.cache")))
            ::_exit(10);
        ScopedEnv dirs("XDG_DATA_DIRS", installed().string());
        Register(exe());
        const bool glob = ReadFileText(package().string()).find("<glob pattern=\"*.evt\"/>") != std::string::npos;
        ::_exit((glob ? 1 : 0) | (fs::exists(templ()) ? 2 : 0));
    };
    EXPECT_EXIT(nextStart(), testing::ExitedWithCode(3), "");
}

TEST_F(ShellFixture, TemplateIsNeitherForcedNorOverwritten) {
    places.templatesDir.reset();
    Register(exe());
    EXPECT_TRUE(fs::is_empty(templates())) << "no templates folder configured";

    places.templatesDir = fs::path(user.home()) / "Missing";
    Register(exe());
    EXPECT_FALSE(fs::exists(*places.templatesDir)) << "a missing folder is not made";

    places.templatesDir = templates();
    WriteFileText(templ().string(), "the user's own");
    Register(exe());
    EXPECT_EQ(ReadFileText(templ().string()), "the user's own");

    // The empty file earlier starts wrote is brought up to date.
    WriteFileText(templ().string(), "");
    Register(exe());
    EXPECT_EQ(fs::file_size(templ()), 27u);
}

TEST(ShellTemplatesDir, ReadFromUserDirs) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<fs::path> expected;
    };
    const Case kCases[] = {
        {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n", "/home/a/Vorlagen"},
        {"absolute", "XDG_TEMPLATES_DIR=\"/srv/tpl\"", "/srv/tpl"},
        {"escaped quote", "XDG_TEMPLATES_DIR=\"$HOME/My \\\"T\\\"\"", "/home/a/My \"T\""},
        {"comment only", "# XDG_TEMPLATES_DIR=\"$HOME/T\"\n", std::nullopt},
        {"missing", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        {"the home folder turns it off", "XDG_TEMPLATES_DIR=\"$HOME/\"\n", std::nullopt},
        {"relative is not allowed", "XDG_TEMPLATES_DIR=\"Templates\"\n", std::nullopt},
        {"last one counts", "XDG_TEMPLATES_DIR=\"/a\"\nXDG_TEMPLATES_DIR=\"/b\"\n", "/b"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TemplatesDirFromUserDirs(c.text, "/home/a"), c.expected);
    }
}

TEST(ShellPlaces, FromEnvironment) {
    ScopedUserHome user;
    ScopedEnv dirs("XDG_DATA_DIRS", "/opt/share:relative:/usr/share");
    WriteFileText(user.configDir() + "/user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
    ShellPlaces places = ShellPlacesFromEnvironment();
    EXPECT_EQ(places.dataHome, fs::path(user.dataDir()));
    EXPECT_EQ(places.dataDirs, (std::vector<fs::path>{"/opt/share", "/usr/share"}));
    EXPECT_EQ(places.templatesDir, fs::path(user.home() + "/Templates"));

    ScopedEnv noData("XDG_DATA_HOME", "");
    ScopedEnv noDirs("XDG_DATA_DIRS", std::nullopt);
    places = ShellPlacesFromEnvironment();
    EXPECT_EQ(places.dataHome, fs::path(user.home()) / ".local/share");
    EXPECT_EQ(places.dataDirs, (std::vector<fs::path>{"/usr/local/share", "/usr/share"}));
}

// A relative base folder is to be ignored, and XDG_DATA_DIRS of relative entries alone is none.
TEST(ShellPlaces, RelativeFoldersAreIgnored) {
    ScopedUserHome user;
    WriteFileText(user.home() + "/.config/user-dirs.dirs", "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
    ScopedEnv data("XDG_DATA_HOME", "share");
    ScopedEnv config("XDG_CONFIG_HOME", "config");
    ScopedEnv dirs("XDG_DATA_DIRS", "relative:also/relative");
    const ShellPlaces places = ShellPlacesFromEnvironment();
    EXPECT_EQ(places.dataHome, fs::path(user.home()) / ".local/share");
    EXPECT_EQ(places.dataDirs, (std::vector<fs::path>{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(places.templatesDir, fs::path(user.home() + "/Vorlagen")) << "user-dirs.dirs of ~/.config";
}

// What the type's names bring into the package stays text of the XML, not markup.
TEST(ShellTexts, PackageEscapesTheTypeNames) {
    const ShellDocType odd{"Yorvel", "Yorvel32.Document", "Tom & <Jerry> \"Events\"", ".EVT"};
    const std::string xml = MimePackageText(odd, true);
    EXPECT_NE(xml.find("<comment>Tom &amp; &lt;Jerry&gt; &quot;Events&quot;</comment>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<glob pattern=\"*.evt\"/>"), std::string::npos);
}

TEST_F(ShellFixture, FailuresEndSilentlyButWhatWasWrittenIsRefreshed) {
    // A file where the applications folder belongs: the package is written, the entry not.
    WriteFileText(data("applications").string(), "");
    EXPECT_EQ(Register(exe()), Programs{"update-mime-database"});
    EXPECT_TRUE(fs::exists(package()));
    EXPECT_FALSE(fs::exists(templ()));

    // A FIFO in place of the package is not opened, so it cannot block the start.
    fs::remove(data("applications"));
    fs::remove(package());
    ASSERT_EQ(mkfifo(package().c_str(), 0600), 0);
    EXPECT_EQ(Register(exe()), Programs{});
    EXPECT_FALSE(fs::exists(entry()));

    // No data folder at all.
    places.dataHome = package() / "below-a-fifo";
    EXPECT_EQ(Register(exe()), Programs{});
}

TEST_F(ShellFixture, PackagedFilesMatchTheRegisteredOnes) {
    EXPECT_EQ(ReadFileText(YORVEL_PACKAGING_DIR "/yorvel32.desktop"), DesktopEntryText(kType, "yorvel32"));
    EXPECT_EQ(ReadFileText(YORVEL_PACKAGING_DIR "/yorvel32.xml"), MimePackageText(kType, true));
}

// The real database tools on the registered files: the desktop then names an event file by
// its header or its extension, and opens the type with this program.
TEST_F(ShellFixture, MimeDatabaseKnowsEventFiles) {
    RegisterShellFileType(places, exe(), kType, true, [](const std::string& program, const std::vector<std::string>& args) {
        QStringList list;
        for (const auto& a : args)
            list << QString::fromStdString(a);
        QProcess::execute(QString::fromStdString(program), list);
    });
    if (!fs::exists(data("mime/mime.cache")))
        GTEST_SKIP() << "update-mime-database is not installed";
    const std::string file = user.home() + "/renamed.dat";
    WriteFileText(file, std::string("\x15Yorvel for Win95 v2.0\x1a\0\0\0\0", 27));
    WriteFileText(user.home() + "/other.EVT", std::string("\x01\x02\x03", 3));
    for (const std::string& f : {file, user.home() + "/other.EVT"}) {
        SCOPED_TRACE(f);
        QProcess gio;
        gio.start("gio", {"info", "-a", "standard::content-type", QString::fromStdString(f)});
        if (!gio.waitForStarted())
            GTEST_SKIP() << "gio is not installed";
        gio.waitForFinished();
        EXPECT_NE(gio.readAllStandardOutput().toStdString().find("application/x-yorvel32-document"), std::string::npos);
    }
    QProcess xdg;
    xdg.start("xdg-mime", {"query", "default", "application/x-yorvel32-document"});
    if (xdg.waitForStarted() && xdg.waitForFinished()) {
        EXPECT_EQ(xdg.readAllStandardOutput().trimmed().toStdString(), "yorvel32.desktop");
    }
}

// Every file of the registration as the desktop reads it, relative to the data home.
const char* const kRegisteredFiles[] = {
    "applications/yorvel32.desktop",
    "mime/packages/yorvel32.xml",
    "icons/hicolor/16x16/apps/yorvel32.png",
    "icons/hicolor/32x32/apps/yorvel32.png",
    "icons/hicolor/48x48/apps/yorvel32.png",
    "icons/hicolor/256x256/apps/yorvel32.png",
    "icons/hicolor/scalable/apps/yorvel32.svg",
};

// Root started with another user's data home (sudo -E) must not be led anywhere by a link
// that user placed there: the link itself is replaced, what it points at stays untouched.
TEST_F(ShellFixture, LinksInTheDataHomeAreReplacedNeverWrittenThrough) {
    Register(exe());
    std::map<std::string, std::string> ours;
    for (const char* file : kRegisteredFiles)
        ours[file] = ReadFileText(data(file).string());
    struct LinkCase {
        const char* name;
        const char* file;
        bool holdsOurBytes;  // the target already holds what the start would write
        bool dangling;
    };
    const LinkCase kCases[] = {
        {"entry to another file", "applications/yorvel32.desktop", false, false},
        {"entry to a file of the same text", "applications/yorvel32.desktop", true, false},
        {"package to another file", "mime/packages/yorvel32.xml", false, false},
        {"package to a file of the same text", "mime/packages/yorvel32.xml", true, false},
        {"icon to a file of the same picture", "icons/hicolor/48x48/apps/yorvel32.png", true, false},
        {"dangling entry", "applications/yorvel32.desktop", false, true},
    };
    const fs::path victim = fs::path(user.home()) / "root-only";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(victim);
        const std::string victimBytes = c.holdsOurBytes ? ours[c.file] : "root:secret:0:0\n";
        if (!c.dangling)
            WriteFileText(victim.string(), victimBytes);
        fs::remove(data(c.file));
        fs::create_symlink(victim, data(c.file));

        Register(exe());
        if (c.dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "created through the link";
        } else {
            EXPECT_EQ(ReadFileText(victim.string()), victimBytes);
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data(c.file)))) << "the link is still there";
        EXPECT_EQ(ReadFileText(data(c.file).string()), ours[c.file]);
    }
}

// A folder of the data home that is a link leads nowhere: nothing is written below it.
TEST_F(ShellFixture, FolderLinksInTheDataHomeAreNotEntered) {
    const char* const kFolders[] = {"applications", "mime", "mime/packages", "icons/hicolor/32x32"};
    for (const char* folder : kFolders) {
        SCOPED_TRACE(folder);
        ScopedUserHome fresh;
        places.dataHome = fresh.dataDir();
        const fs::path elsewhere = fs::path(fresh.home()) / "elsewhere";
        fs::create_directories(elsewhere);
        const fs::path link = fs::path(fresh.dataDir()) / folder;
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(elsewhere, link);

        Register(exe());
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// The owner of each folder written in must be the effective user, so root given another
// user's data home writes nothing there, not even a folder. Only root can set the scene.
TEST_F(ShellFixture, NothingIsWrittenIntoAnotherUsersFolders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand folders to another user";
    constexpr uid_t kNobody = 65534;
    auto files = [](const fs::path& dir) {
        std::vector<std::string> found;
        for (const auto& f : fs::recursive_directory_iterator(dir))
            found.push_back(f.path().string());
        return found;
    };
    struct OwnerCase {
        const char* name;
        const char* given;    // the folder, relative to the home, handed to nobody
        const char* removed;  // a folder taken away first, so the start would make it
    };
    const OwnerCase kCases[] = {
        {"the data home", ".local/share", nullptr},
        {"the folder above a missing data home", ".local", ".local/share"},
        {"the applications folder", ".local/share/applications", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedUserHome other;
        places.dataHome = other.dataDir();
        places.templatesDir = fs::path(other.home()) / "Templates";
        fs::create_directories(*places.templatesDir);
        fs::create_directories(fs::path(other.home()) / ".local/share/applications");
        if (c.removed)
            fs::remove_all(fs::path(other.home()) / c.removed);
        const fs::path given = fs::path(other.home()) / c.given;
        ASSERT_EQ(::chown(given.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(places.templatesDir->c_str(), kNobody, kNobody), 0);
        const std::vector<std::string> before = files(other.home());

        Register(exe());
        if (std::string(c.given) == ".local/share/applications") {
            EXPECT_TRUE(fs::is_empty(given));
            EXPECT_TRUE(fs::exists(other.dataDir() + "/mime/packages/yorvel32.xml")) << "our own folders are written all the same";
        } else {
            EXPECT_EQ(files(other.home()), before);
        }
        EXPECT_TRUE(fs::is_empty(*places.templatesDir));
    }

    // A data home that is a link into a folder of root's: followed when the link is root's
    // own, never when another user made it.
    for (const bool nobodysLink : {true, false}) {
        SCOPED_TRACE(nobodysLink ? "a link of nobody's" : "a link of root's");
        ScopedUserHome other;
        const fs::path rootsFolder = fs::path(other.home()) / "usr-share";
        fs::create_directories(rootsFolder);
        fs::remove_all(other.dataDir());
        fs::create_directory_symlink(rootsFolder, other.dataDir());
        if (nobodysLink) {
            ASSERT_EQ(::lchown(other.dataDir().c_str(), kNobody, kNobody), 0);
        }
        places.dataHome = other.dataDir();
        places.templatesDir.reset();
        Register(exe());
        EXPECT_EQ(fs::is_empty(rootsFolder), nobodysLink);
    }

    // The same rule for a user other than root: nobody in a folder of root's that anyone may
    // write in writes nothing, and in its own folder the registration as always.
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "nobody's own data home" : "root's data home, open to all");
        ScopedUserHome other;
        ASSERT_EQ(::chmod(other.home().c_str(), 0755), 0);
        ASSERT_EQ(::chmod((other.home() + "/.local").c_str(), 0755), 0);
        ASSERT_EQ(::chmod(other.dataDir().c_str(), 0777), 0);
        if (own) {
            ASSERT_EQ(::chown(other.dataDir().c_str(), kNobody, kNobody), 0);
        }
        places.dataHome = other.dataDir();
        places.templatesDir.reset();
        const int code = RunInChild([&] {
            if (!DropToNobody())
                return kChildSkip;
            RegisterShellFileType(places, exe(), kType, true, nullptr);
            return 0;
        });
        ASSERT_EQ(code, 0);
        EXPECT_EQ(fs::exists(other.dataDir() + "/applications/yorvel32.desktop"), own);
        EXPECT_EQ(fs::is_empty(other.dataDir()), !own);
    }
}

// The program started from the path an installed entry of the same id runs (the package's
// /usr/bin/yorvel32) keeps no copies of its own: they would shadow the installed files and
// still point at the program after the package is removed.
TEST_F(ShellFixture, InstalledEntryOfThisProgramReplacesTheUsersCopies) {
    const fs::path program = exe();
    fs::create_directories(program.parent_path());
    WriteFileText(program.string(), "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    ScopedEnv path("PATH", program.parent_path().string() + ":/usr/bin:/bin");
    const fs::path shadowing = fs::path(user.home()) / "usr-local-share";
    struct InstalledCase {
        const char* name;
        std::string exec;       // the Exec value of the installed entry
        bool shadowed = false;  // an earlier data folder has an entry of the id for another program
        bool runsThisProgram;
    };
    const InstalledCase kCases[] = {
        {"the program by its name on PATH", "yorvel32 -- %f", false, true},
        {"the program by its path, quoted", DesktopExecProgram(program.string()) + " %f", false, true},
        {"another program", "/usr/bin/other-reminder %f", false, false},
        {"a name found nowhere", "yorvel32-not-here %f", false, false},
        {"shadowed by an entry for another program", "yorvel32 %f", true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(installed() / "applications");
        fs::remove_all(shadowing);
        places.dataDirs = {installed()};
        Register(exe());
        ASSERT_TRUE(fs::exists(entry())) << "the copies of an earlier start";
        fs::remove(templ());

        fs::create_directories(installed() / "applications");
        WriteFileText((installed() / "applications/yorvel32.desktop").string(),
                      "[Desktop Entry]\nType=Application\nName=Yorvel\nExec=" + c.exec + "\n");
        if (c.shadowed) {
            fs::create_directories(shadowing / "applications");
            WriteFileText((shadowing / "applications/yorvel32.desktop").string(),
                          "[Desktop Entry]\nExec=/opt/other/yorvel32 %f\n");
            places.dataDirs.insert(places.dataDirs.begin(), shadowing);
        }
        EXPECT_EQ(Register(exe()), c.runsThisProgram ? kBothRefreshes : Programs{});
        for (const char* file : kRegisteredFiles)
            EXPECT_EQ(fs::exists(data(file)), !c.runsThisProgram) << file;
        EXPECT_TRUE(fs::exists(templ())) << "the New menu's template either way";
        EXPECT_EQ(Register(exe()), Programs{}) << "a second start changes nothing";
    }

    // Only what this program wrote goes: a user's own entry of that name stays, and so do
    // copies of another shape.
    fs::remove_all(installed() / "applications");
    places.dataDirs = {installed()};
    Register(exe());
    fs::create_directories(installed() / "applications");
    const std::string own = ReadFileText(entry().string()) + "NoDisplay=true\n";
    WriteFileText(entry().string(), own);
    WriteFileText(package().string(), "<mime-info/>\n");
    WriteFileText((installed() / "applications/yorvel32.desktop").string(), "[Desktop Entry]\nExec=yorvel32 %f\n");
    EXPECT_EQ(Register(exe()), Programs{});
    EXPECT_EQ(ReadFileText(entry().string()), own);
    EXPECT_EQ(ReadFileText(package().string()), "<mime-info/>\n");
    EXPECT_FALSE(fs::exists(data("icons/hicolor/16x16/apps/yorvel32.png")));
}

// The program an installed entry runs, read back from the Exec values this program writes
// for the awkward folders and from hand-written ones.
TEST(ShellInstalledEntry, ExecProgramIsReadBack) {
    const char* const kPrograms[] = {
        "/usr/bin/yorvel32", "/My Programs/yorvel32", "/\"quoted\" and 'single'/y", "/$HOME and ${x}/y",
        "/100%f %% %u/y", "/back\\slash\\\\s\\n/y", "/`id`;|&<>*?#()~/y", "/tab\tand\nnewline/y",
    };
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const auto exec = DesktopEntryValue("[Desktop Entry]\nExec=" + DesktopExecProgram(program) + " %f\n", "Exec");
        ASSERT_TRUE(exec);
        EXPECT_EQ(DesktopExecProgramPath(*exec), program);
    }
    const struct {
        const char* exec;
        std::optional<std::string> program;
    } kValues[] = {
        {"yorvel32 %f", "yorvel32"},
        {"yorvel32", "yorvel32"},
        {"\"/opt/my app/yorvel32\" %f", "/opt/my app/yorvel32"},
        {"\"/opt/unterminated %f", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& v : kValues) {
        SCOPED_TRACE(v.exec);
        EXPECT_EQ(DesktopExecProgramPath(v.exec), v.program);
    }
    const std::string text = "# c\n[Desktop Entry]\nName=Y\nExec = yorvel32 %f\n[Desktop Action new]\nExec=other\n";
    EXPECT_EQ(DesktopEntryValue(text, "Exec"), "yorvel32 %f");
    EXPECT_EQ(DesktopEntryValue("[Desktop Action new]\nExec=other\n", "Exec"), std::nullopt);
}
