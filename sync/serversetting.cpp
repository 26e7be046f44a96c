/*
 * Reads, writes and removes the calendar server section of an event file in the settings file.
 * Load, save and remove all go through AfxFullPath and Section, so they reach the same section for
 * the same file. AccountUsedElsewhere instead looks across the sections of all event files. Keys
 * that SaveServerSetting leaves out are ones LoadServerSetting reads as off or empty.
 */
#include "sync/serversetting.h"

#include "platform/core/asciitext.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/profiletext.h"
#include "platform/core/settingskeys.h"
#include "sync/statefile.h"

namespace calsync {

namespace {

constexpr const char* kFile = settings::kCalendarServerFile;
constexpr const char* kAddress = "Address";
constexpr const char* kUser = "User";
constexpr const char* kCalendar = "Calendar";
constexpr const char* kCalendarName = "CalendarName";
constexpr const char* kContacts = "Contacts";
constexpr const char* kAddressBooks = "AddressBooks";
// A long path or address is kept whole, not cut to the classic buffer.
constexpr std::size_t kLongValue = 65536;

constexpr std::string_view kSectionHead = settings::kCalendarServerHead;

std::string Section(const std::string& fullPath) { return std::string(kSectionHead) + PathHash(fullPath); }

}  // namespace

std::optional<ServerSetting> LoadServerSetting(const std::string& profilePath, const std::string& eventFile) {
    const std::string full = AfxFullPath(eventFile);
    const std::string section = Section(full);
    const auto get = [&](const char* key) { return GetPrivateProfileString(section, key, "", profilePath, kLongValue); };
    if (get(kFile) != full) return std::nullopt;
    ServerSetting setting{get(kAddress), get(kUser), get(kCalendar), get(kCalendarName)};
    // Address and calendar are both required, while an empty user or calendar name is accepted.
    if (setting.address.empty() || setting.calendarUrl.empty()) return std::nullopt;
    setting.contacts = get(kContacts) == "1";
    const std::string books = get(kAddressBooks);
    // Splits at spaces and skips empty pieces. For "A B", end is 1 and "A" is taken, start becomes
    // 2, no further space is found so end is 3, "B" is taken, and start 4 ends the loop.
    for (std::size_t start = 0; start < books.size();) {
        std::size_t end = books.find(' ', start);
        if (end == std::string::npos) end = books.size();
        if (end > start) setting.addressBooks.push_back(books.substr(start, end - start));
        start = end + 1;
    }
    return setting;
}

bool SaveServerSetting(const std::string& profilePath, const std::string& eventFile, const ServerSetting& setting) {
    const std::string full = AfxFullPath(eventFile);
    const std::string section = Section(full);
    // The whole section goes first, so that no key of an earlier setting, such as Contacts,
    // survives when it is not written again below.
    bool ok = WritePrivateProfileString(section, std::nullopt, std::nullopt, profilePath);
    for (const auto& [key, value] : {std::pair{kFile, &full}, {kAddress, &setting.address}, {kUser, &setting.user},
                                     {kCalendar, &setting.calendarUrl}, {kCalendarName, &setting.calendarName}})
        ok = WritePrivateProfileString(section, key, *value, profilePath) && ok;
    // Both keys are left out when there is nothing to tell. Books chosen while contacts is off are
    // still kept, with Contacts as "0".
    if (setting.contacts || !setting.addressBooks.empty()) {
        std::string books;
        for (const std::string& url : setting.addressBooks) books += (books.empty() ? "" : " ") + url;
        ok = WritePrivateProfileString(section, kContacts, setting.contacts ? "1" : "0", profilePath) && ok;
        ok = WritePrivateProfileString(section, kAddressBooks, books, profilePath) && ok;
    }
    return ok;
}

bool RemoveServerSetting(const std::string& profilePath, const std::string& eventFile) {
    return WritePrivateProfileString(Section(AfxFullPath(eventFile)), std::nullopt, std::nullopt, profilePath);
}

bool AccountUsedElsewhere(const std::string& profilePath, const std::string& eventFile, const std::string& address,
                          const std::string& user) {
    std::string data;
    // A settings file that cannot be read gives false, the same answer as no other user of the
    // account.
    if (!CProfileText::ReadFile(profilePath, data)) return false;
    const CProfileText text(data);
    const std::string full = AfxFullPath(eventFile);
    for (const std::string& section : text.SectionNames(kSectionHead)) {
        const auto get = [&](const char* key) { return text.LookUp(section, key).value_or(""); };
        // The file's own section is passed over by its full path. Address and user are compared
        // exactly, so another spelling of the same server counts as a different account.
        if (get(kFile) != full && get(kAddress) == address && get(kUser) == user) return true;
    }
    return false;
}

}  // namespace calsync
