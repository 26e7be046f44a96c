#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window/shelltexts.h"

class CSingleDocTemplate;

// The desktop's view of the document type: a shared-mime-info package, a desktop entry that
// shadows the installed one, the icons and the New-document template, all under the user's
// data folder. Rewritten at every start so that a moved executable is found again; a file is
// written only when its content changes, and only then are the desktop's databases refreshed.
// Nothing is written through a link or into a folder of another user's. An executable that
// the installed entry starts already keeps no copies there at all.

// Where this user's desktop keeps its files.
struct ShellPlaces {
    std::filesystem::path dataHome;                      // $XDG_DATA_HOME, else ~/.local/share
    std::vector<std::filesystem::path> dataDirs;         // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
    std::optional<std::filesystem::path> templatesDir;   // XDG_TEMPLATES_DIR of user-dirs.dirs
};

ShellPlaces ShellPlacesFromEnvironment();

// XDG_TEMPLATES_DIR from the text of a user-dirs.dirs file, "$HOME" expanded. None when the
// key is missing or names the home folder itself (the way the user turns a folder off).
std::optional<std::filesystem::path> TemplatesDirFromUserDirs(const std::string& text,
                                                             const std::filesystem::path& home);

// True when a MIME type other than mimeType claims the glob pattern ("*.evt", compared without
// regard to case) in the desktop's MIME database, as Qt reads it from $XDG_DATA_HOME and
// $XDG_DATA_DIRS. Qt looks at the database again only after some seconds: a process sees the
// database it first read, which for the one check of each start is the one it needs.
bool GlobClaimedByOtherType(const std::string& pattern, const std::string& mimeType);

// Starts a program and does not wait for it.
using ShellLauncher = std::function<void(const std::string& program, const std::vector<std::string>& args)>;
void LaunchDetached(const std::string& program, const std::vector<std::string>& args);

// Writes what differs, or, where the installed entry starts exePath, removes the copies
// earlier starts wrote; then refreshes the databases whose files changed. A failure ends the
// registration without a word; what was written before it is still refreshed.
void RegisterShellFileType(const ShellPlaces& places, const std::string& exePath,
                           const ShellDocType& type, bool withIcons,
                           const ShellLauncher& launch = LaunchDetached);

// Gives the program's windows the desktop entry's file id ("yorvel32") as their application
// id, whatever the executable is called: a Wayland compositor (and an X11 desktop) finds the
// entry, and with it the icon, by that name. Before the first window is made, which takes it.
void NameWindowsAfterDesktopEntry(const CSingleDocTemplate& docTemplate);

// The registrar of the framework (AfxSetShellRegistrar): the template's document string, the
// running executable and the places of the environment.
void RegisterShellFileTypesForTemplate(const CSingleDocTemplate& docTemplate, const std::string& appName,
                                       bool bCompat);
