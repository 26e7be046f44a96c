#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What happens when the user logs in, kept where the desktop looks for it: an XDG autostart
// entry $XDG_CONFIG_HOME/autostart/yorvel32.desktop. An entry of the same name in a system
// folder ($XDG_CONFIG_DIRS/autostart) counts unless the user's entry overrides it, so turning
// the start off over a system-wide entry means a user entry with Hidden=true. Shared by the
// Options menu and the terminal; no Qt.

enum class AtLoginChoice { off, notify, window };

// "off", "notify", "window": the words of the terminal.
const char* AtLoginChoiceName(AtLoginChoice choice);
std::optional<AtLoginChoice> AtLoginChoiceFromName(std::string_view name);

inline constexpr const char* kAutostartFileName = "yorvel32.desktop";

struct AutostartPlaces {
    std::filesystem::path userDir;                 // $XDG_CONFIG_HOME/autostart
    std::vector<std::filesystem::path> systemDirs; // each of $XDG_CONFIG_DIRS (else /etc/xdg), /autostart
};

AutostartPlaces AutostartPlacesFromEnvironment();

// The entry for a choice that starts exePath (a UTF-8 absolute path); TryExec names it, so
// that the desktop passes over the entry once the program is gone. The entry for off is the
// hiding one: Hidden=true and no TryExec, so that it hides whatever becomes of the program.
std::string AtLoginEntryText(AtLoginChoice choice, const std::string& exePath);

// What an entry says: off when it is hidden or switched off (Hidden=true,
// X-GNOME-Autostart-enabled=false), notify when its command has --notify, else window.
// notify writes --notify --daily.
AtLoginChoice AtLoginChoiceOfEntry(std::string_view text);

// The choice in force: the user's entry, else the first system folder's, else off.
AtLoginChoice ReadAtLoginChoice(const AutostartPlaces& places);

// The entry starts the daily reminder: its command has --notify and --daily. Read from the
// entry in force.
bool AtLoginEntryIsDaily(std::string_view text);
bool ReadAtLoginDaily(const AutostartPlaces& places);

// An entry of the user's that an earlier version wrote for notify (a notification at login
// only) is rewritten as notify writes it now, for the program it names; any other entry stays.
void RenewAtLoginEntry(const AutostartPlaces& places);

// Writes (or removes) the user's entry so that the choice is in force; exePath is the running
// executable. The message to show when that failed, none on success. An entry of that name
// that starts another program is left alone.
std::optional<std::string> SetAtLoginChoice(const AutostartPlaces& places, const std::string& exePath,
                                            AtLoginChoice choice);
