/*
 * Reads and writes single values of a settings file and works out where the user's settings and
 * state folders are. Both getters go through one look-up that loads and parses the whole file on
 * each call, so no parsed text is shared or kept between calls. The folder functions only build
 * path text from the environment or the password database; they create nothing.
 */
#include "platform/core/profile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/core/asciitext.h"
#include "platform/core/profileedit.h"
#include "platform/core/profiletext.h"

// The layout of the file and the rules of an edit are CProfileText's; CProfileEdit serialises
// the writes of every process.

namespace {

// An unreadable file and a missing section or key look the same to the callers, which then use
// their default. A key with an empty value counts as found and gives 0 or an empty string.
std::optional<std::string> LookUp(std::string_view section, std::string_view key,
                                  const std::string& path) {
    std::string data;
    if (!CProfileText::ReadFile(path, data))
        return std::nullopt;
    return CProfileText(data).LookUp(section, key);
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
    const auto value = LookUp(section, key, path);
    if (!value)
        return defaultValue;
    std::size_t i = 0;
    const std::string& s = *value;
    // The look-up trims first and takes quotes off afterwards, so a quoted value can still begin
    // with blanks here.
    while (i < s.size() && AfxIsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::uint32_t n = 0;  // wraps modulo 2^32 like the classic 32-bit conversion
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>(s[i] - '0');
    // Negating while unsigned avoids signed overflow: "-2147483648" has n = 2147483648, which
    // negates to itself modulo 2^32 and converts to the lowest int.
    if (negative)
        n = 0u - n;
    return static_cast<int>(n);  // two's complement (well defined since C++20)
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path,
                                    std::size_t bufferSize) {
    std::string value;
    if (auto found = LookUp(section, key, path))
        value = std::move(*found);
    else
        value = std::string(defaultValue);
    // Sizes 0 and 1 both give an empty string; without the test, 0 - 1 would wrap to a huge limit.
    // The cut counts bytes and applies to the default too.
    const std::size_t room = bufferSize == 0 ? 0 : bufferSize - 1;
    if (value.size() > room)
        value.resize(room);
    return value;
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& path) {
    CProfileEdit edit;
    return edit.WriteString(section, key, value) && edit.Apply(path);
}

std::string AfxHomeFolder() {
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0')
        return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

namespace {

// An XDG base folder: the variable when set and absolute, else the default under the home
// folder; no trailing slash.
std::string XdgFolder(const char* variable, const char* underHome) {
    std::string dir;
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/')
        dir = xdg;
    else
        dir = AfxHomeFolder() + underHome;
    // The size test keeps a folder of "/" from becoming empty.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

}  // namespace

std::string AfxStateFolderForExe(const std::string& exeBaseName) {
    return XdgFolder("XDG_STATE_HOME", "/.local/state") + "/" + exeBaseName;
}

std::string AfxConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string AfxProfilePathForExe(const std::string& exeBaseName) {
    return AfxConfigHome() + "/" + exeBaseName + ".INI";
}

std::string AfxExeBaseName(const std::string& exePath) {
    std::string name = exePath;
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last extension goes, and a leading dot belongs to the name: "a.b.c" becomes "a.b",
    // while ".a" stays.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "yorvel32" : name;
}
