#include "sync/serversetting.h"

#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "sync/statefile.h"

namespace calsync {

namespace {

constexpr const char* kFile = "File";
constexpr const char* kAddress = "Address";
constexpr const char* kUser = "User";
constexpr const char* kCalendar = "Calendar";
constexpr const char* kCalendarName = "CalendarName";
// A long path or address is kept whole, not cut to the classic buffer.
constexpr std::size_t kLongValue = 65536;

std::string Section(const std::string& fullPath) { return "Calendar Server " + PathHash(fullPath); }

}  // namespace

std::optional<ServerSetting> LoadServerSetting(const std::string& profilePath, const std::string& eventFile) {
    const std::string full = AfxFullPath(eventFile);
    const std::string section = Section(full);
    const auto get = [&](const char* key) { return GetPrivateProfileString(section, key, "", profilePath, kLongValue); };
    if (get(kFile) != full) return std::nullopt;
    ServerSetting setting{get(kAddress), get(kUser), get(kCalendar), get(kCalendarName)};
    if (setting.address.empty() || setting.calendarUrl.empty()) return std::nullopt;
    return setting;
}

bool SaveServerSetting(const std::string& profilePath, const std::string& eventFile, const ServerSetting& setting) {
    const std::string full = AfxFullPath(eventFile);
    const std::string section = Section(full);
    bool ok = WritePrivateProfileString(section, std::nullopt, std::nullopt, profilePath);
    for (const auto& [key, value] : {std::pair{kFile, &full}, {kAddress, &setting.address}, {kUser, &setting.user},
                                     {kCalendar, &setting.calendarUrl}, {kCalendarName, &setting.calendarName}})
        ok = WritePrivateProfileString(section, key, *value, profilePath) && ok;
    return ok;
}

bool RemoveServerSetting(const std::string& profilePath, const std::string& eventFile) {
    return WritePrivateProfileString(Section(AfxFullPath(eventFile)), std::nullopt, std::nullopt, profilePath);
}

}  // namespace calsync
