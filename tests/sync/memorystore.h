#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sync/syncpass.h"

// A calendar kept in memory, with the preconditions of a CalDAV server: a PUT that finds an
// object is refused, and so is a DELETE whose ETag no longer matches; a PUT of a UID that
// another object holds fails. Tests change it between
// passes, as another client would, and while a pass runs, through beforeWrite.
class MemoryStore : public calsync::CalendarStore {
public:
    struct Object {
        std::string etag;
        std::string body;
    };

    std::string Collection() const override { return "/calendars/user/events/"; }
    // Every object, with a token that changes with every write.
    std::optional<calsync::Listing> List(const calsync::SyncState& known) override;
    std::optional<std::map<std::string, std::string>> Read(const std::vector<std::string>& hrefs) override;
    calsync::ActionResult Put(const std::string& href, const std::string& body) override;
    calsync::ActionResult Delete(const std::string& href, const std::string& etag) override;

    // Another client's writes; each gives the object a new ETag.
    std::string Add(const std::string& name, const std::string& body);
    void Change(const std::string& href, const std::string& body);
    void Remove(const std::string& href);

    // The href of the first object that reads as an event with this message.
    std::string HrefOf(const std::string& message, DateCode today) const;
    // The events the objects hold, and how many objects hold none.
    std::vector<calsync::EventRecord> Events(DateCode today) const;
    std::size_t Unreadable(DateCode today) const;

    const std::map<std::string, Object>& Objects() const { return m_objects; }

    // Runs before a PUT or DELETE is carried out, once each, with the href it is for.
    std::function<void(MemoryStore&, const std::string& href)> beforeWrite;
    // The request, counted from 1, that fails as a lost connection would.
    int failRequest = 0;
    int requests = 0;

private:
    bool Fails() { return ++requests == failRequest; }
    std::string NextEtag() { return "\"" + std::to_string(++m_lastEtag) + "\""; }

public:
    std::string Token() const { return "token-" + std::to_string(m_lastEtag); }

private:

    std::map<std::string, Object> m_objects;
    int m_lastEtag = 0;
};

// An iCalendar object as another client writes it: one all-day VEVENT, every year unless the
// rule is empty.
std::string ForeignEvent(const std::string& uid, const std::string& start, const std::string& summary,
                         const std::string& rule = "FREQ=YEARLY", const std::string& extra = "");
