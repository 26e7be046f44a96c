/*
 * Answers the requests of a sync pass from a map of href to ETag and body. List, Read, Put and
 * Delete each count as one request and can be made to fail by number, while Add, Change and Remove
 * act at once, without count, hook or precondition. Writes run the hook first, then the failure
 * check, then the preconditions, so a change made in the hook is what the preconditions see.
 */
#include "tests/sync/memorystore.h"

#include "sync/identity.h"

using calsync::ActionResult;
using Outcome = calsync::ActionResult::Outcome;

namespace {

// Needs CRLF line ends and gives an empty string without them. The 6 is the length of the search
// text; if no line end follows, substr stops at the end of the body.
std::string UidOf(const std::string& body) {
    const std::size_t at = body.find("\r\nUID:");
    if (at == std::string::npos) return {};
    return body.substr(at + 6, body.find("\r\n", at + 6) - at - 6);
}

}  // namespace

std::optional<calsync::Listing> MemoryStore::List(const calsync::SyncState&) {
    // Fails also advances the request count, so it must be called exactly once per request.
    if (Fails()) return std::nullopt;
    calsync::Listing listing;
    for (const auto& [href, object] : m_objects) listing.objects.push_back({href, object.etag});
    listing.syncToken = Token();
    return listing;
}

std::optional<std::map<std::string, std::string>> MemoryStore::Read(const std::vector<std::string>& hrefs) {
    if (Fails()) return std::nullopt;
    std::map<std::string, std::string> bodies;
    for (const std::string& href : hrefs) {
        // An href that is gone is left out of the answer and does not fail the request.
        if (const auto it = m_objects.find(href); it != m_objects.end()) bodies.emplace(href, it->second.body);
    }
    return bodies;
}

ActionResult MemoryStore::Put(const std::string& href, const std::string& body) {
    if (beforeWrite) beforeWrite(*this, href);
    if (Fails()) return {Outcome::failed, ""};
    // Put only creates: any object at the href refuses it, whatever its ETag.
    if (m_objects.count(href) != 0) return {Outcome::changedMeanwhile, ""};
    // As a CalDAV server keeps its no-uid-conflict precondition (409 Conflict).
    const std::string uid = UidOf(body);
    for (const auto& [other, object] : m_objects) {
        // The href itself is known to be free here, so a match is always another object. Bodies
        // without a UID never conflict.
        if (!uid.empty() && UidOf(object.body) == uid) return {Outcome::failed, ""};
    }
    const std::string etag = NextEtag();
    m_objects[href] = {etag, body};
    return {Outcome::done, etag};
}

ActionResult MemoryStore::Delete(const std::string& href, const std::string& etag) {
    if (beforeWrite) beforeWrite(*this, href);
    if (Fails()) return {Outcome::failed, ""};
    // Looked up only after the hook, which may erase the object and would leave an earlier
    // iterator dangling.
    const auto it = m_objects.find(href);
    // An object already gone counts as deleted, since the wanted end is reached.
    if (it == m_objects.end()) return {Outcome::done, ""};
    if (it->second.etag != etag) return {Outcome::changedMeanwhile, ""};
    m_objects.erase(it);
    return {Outcome::done, ""};
}

std::string MemoryStore::Add(const std::string& name, const std::string& body) {
    const std::string href = Collection() + name;
    m_objects[href] = {NextEtag(), body};
    return href;
}

// The object must exist; at() throws otherwise.
void MemoryStore::Change(const std::string& href, const std::string& body) { m_objects.at(href) = {NextEtag(), body}; }

void MemoryStore::Remove(const std::string& href) { m_objects.erase(href); }

std::string MemoryStore::HrefOf(const std::string& message, DateCode today) const {
    for (const auto& [href, object] : m_objects) {
        const std::optional<calsync::ServerEvent> e = calsync::ReadServerObject(object.body, today);
        if (e && e->event.message == message) return href;
    }
    return {};
}

std::vector<calsync::EventRecord> MemoryStore::Events(DateCode today) const {
    std::vector<calsync::EventRecord> events;
    for (const auto& [href, object] : m_objects) {
        if (std::optional<calsync::ServerEvent> e = calsync::ReadServerObject(object.body, today)) events.push_back(e->event);
    }
    return events;
}

// Each object yields at most one event, so the difference cannot go below zero. It depends on
// today, as passed one-day events read as none.
std::size_t MemoryStore::Unreadable(DateCode today) const { return m_objects.size() - Events(today).size(); }

std::string ForeignEvent(const std::string& uid, const std::string& start, const std::string& summary,
                         const std::string& rule, const std::string& extra) {
    // Values go in unescaped and unfolded, and extra must consist of whole lines with their CRLF.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another client//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
                       "\r\nDTSTAMP:20240101T120000Z\r\n";
    // A T in the start makes it a timed event: "20240320T100000Z" gets a plain DTSTART, "20240320"
    // gets VALUE=DATE.
    text += start.find('T') == std::string::npos ? "DTSTART;VALUE=DATE:" + start : "DTSTART:" + start;
    text += "\r\nSUMMARY:" + summary + "\r\n";
    if (!rule.empty()) text += "RRULE:" + rule + "\r\n";
    text += extra;
    text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    return text;
}
