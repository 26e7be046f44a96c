#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The private-profile (INI) settings file: "[Section]" lines, "key=value" lines, comments
// (";" lines) and anything else kept as it stands. Sections and keys match without regard to
// letter case. Every call reads the file afresh; a write is a CProfileEdit of one write
// (serialised with other processes' edits, put in place by one rename). The file is created
// by the first write.

// Leading blanks, an optional sign, then the leading digits; no digits gives 0, a missing key
// or file the default.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path);

// The value, or the default when the key is missing; cut to bufferSize - 1 characters as the
// classic fixed buffer does.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path,
                                    std::size_t bufferSize = 4096);

// key and value given: set the key (creating section and file as needed);
// value empty optional: delete the key; key empty optional: delete the whole section.
// False when the file cannot be written; callers of the settings ignore that.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& path);

// The user's configuration folder: $XDG_CONFIG_HOME when set and absolute, else .config in
// the home folder ($HOME, else the user's entry in the password database); no trailing slash.
std::string AfxConfigHome();

// The settings file of an executable: AfxConfigHome() followed by "/", the executable's base
// name and ".INI".
std::string AfxProfilePathForExe(const std::string& exeBaseName);

// $XDG_STATE_HOME (when set and absolute, else $HOME/.local/state) followed by "/" and the
// executable's base name: where the program keeps what is neither settings nor documents.
std::string AfxStateFolderForExe(const std::string& exeBaseName);

// $HOME, else the user's home folder from the password database; empty when neither is known.
std::string AfxHomeFolder();

// The executable's name without folder and extension ("/usr/bin/yorvel32" -> "yorvel32"); it
// names the settings file and the open-request socket, so the terminal side and the window
// take it by this one rule. An empty name gives "yorvel32".
std::string AfxExeBaseName(const std::string& exePath);
