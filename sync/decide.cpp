#include "sync/decide.h"

#include <algorithm>
#include <deque>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "model/eventlist.h"
#include "sync/identity.h"

namespace calsync {

namespace {

using Key = std::tuple<std::int32_t, DateCode, std::string>;

Key KeyOf(const EventRecord& e) { return {e.type, e.dateCode, e.message}; }
Key ServerKeyOf(const EventRecord& e) { return KeyOf(AsReadBack(e)); }

// What became of a state item's object. The order is the order in which a file's identical
// twins claim items, so that an event lost in the file goes with an object lost or changed on
// the server rather than with one that was kept.
enum class Fate { kept, sameEventNewEtag, unread, changed, changedToOther, gone };

int ClaimOrder(Fate f) {
    switch (f) {
    case Fate::kept:
    case Fate::sameEventNewEtag:
    case Fate::unread: return 0;
    case Fate::changed: return 1;
    case Fate::changedToOther: return 2;
    case Fate::gone: return 3;
    }
    return 3;
}

struct Judged {
    const SyncedItem* item;
    Fate fate;
    std::string etag;              // the listing's, when the object is there
    std::optional<ServerEvent> now;  // changed: what the object holds now
};

// An object of the server to bring into the file, unless a new event of the file is that
// event already.
struct Incoming {
    ServerEvent object;
    std::string href, etag;
    std::size_t replaces = SyncAction::kNoIndex;
};

// The name "<uid>.ics" in the collection, with the UID's host part left out so that the path
// needs no escaping, and a number added while the name is taken.
std::string NewHref(const std::string& collection, const std::string& uid, std::unordered_set<std::string>& taken) {
    const std::string stem = collection + uid.substr(0, uid.find('@'));
    std::string href = stem + ".ics";
    for (int n = 2; taken.count(href) != 0; ++n) href = stem + "-" + std::to_string(n) + ".ics";
    taken.insert(href);
    return href;
}

SyncAction Bookkeeping(ActionKind kind, std::string href, std::string etag) {
    SyncAction a;
    a.kind = kind;
    a.href = std::move(href);
    a.etag = std::move(etag);
    return a;
}

// The UIDs for new objects of the events at toSend: each the export's stable UID of its event,
// the count among twins moved on past the UIDs that objects hold already (a server takes no
// second object with a UID it holds). Twins lose their numbers as others go, so the object of
// the second of two twins may still hold "-1" when a new second one is sent.
std::vector<std::string> FreshUids(const std::vector<EventRecord>& fileEvents, const std::vector<std::size_t>& toSend,
                                   std::unordered_set<std::string>& taken) {
    std::map<Key, std::vector<std::size_t>> byEvent;  // places in toSend
    for (std::size_t n = 0; n < toSend.size(); ++n) byEvent[KeyOf(fileEvents[toSend[n]])].push_back(n);
    std::vector<std::string> uids(toSend.size());
    for (const auto& [key, places] : byEvent) {
        const EventRecord& event = fileEvents[toSend[places.front()]];
        std::size_t sameBefore = 0;
        for (std::size_t place : places) {
            std::string uid = interchange::EventUid(event, sameBefore++);
            while (!taken.insert(uid).second) uid = interchange::EventUid(event, sameBefore++);
            uids[place] = std::move(uid);
        }
    }
    return uids;
}

// told: new or changed in this pass, so counted.
SyncAction LeaveAlone(const std::string& href, const std::string& etag, bool told) {
    SyncAction a = Bookkeeping(ActionKind::leaveAlone, href, etag);
    a.told = told;
    return a;
}

SyncAction RemoveHere(const std::vector<EventRecord>& fileEvents, std::size_t index, const std::string& href) {
    SyncAction a = Bookkeeping(ActionKind::removeHere, href, "");
    a.fileIndex = index;
    a.event = fileEvents[index];
    return a;
}

}  // namespace

std::vector<ServerObject> KnownObjects(const SyncState& state) {
    std::vector<ServerObject> known;
    known.reserve(state.items.size() + state.leftAlone.size());
    for (const SyncedItem& i : state.items) known.push_back({i.href, i.etag});
    for (const LeftAloneItem& l : state.leftAlone) known.push_back({l.href, l.etag});
    return known;
}

std::vector<std::string> HrefsToRead(const std::vector<ServerObject>& objects, const std::vector<ServerObject>& listing) {
    std::unordered_map<std::string_view, std::string_view> known;
    for (const ServerObject& o : objects) known[o.href] = o.etag;
    std::vector<std::string> hrefs;
    std::unordered_set<std::string_view> seen;
    for (const ServerObject& o : listing) {
        if (!seen.insert(o.href).second) continue;
        const auto it = known.find(o.href);
        if (it == known.end() || it->second != o.etag) hrefs.push_back(o.href);
    }
    return hrefs;
}

SyncPlan Decide(const std::vector<EventRecord>& fileEvents, const SyncState& state, const ServerView& server,
                DateCode today) {
    std::unordered_map<std::string_view, std::string_view> listed;
    for (const ServerObject& o : server.listing) listed.emplace(o.href, o.etag);
    const auto readOf = [&](const std::string& href) -> const std::optional<ServerEvent>* {
        const auto it = server.read.find(href);
        return it == server.read.end() ? nullptr : &it->second;
    };

    // The state's items, each with what became of its object, grouped by event.
    std::map<Key, std::vector<Judged>> itemsByEvent;
    std::unordered_set<std::string_view> stateHrefs;
    for (const SyncedItem& item : state.items) {
        if (!stateHrefs.insert(item.href).second) continue;  // a second claim on one object
        Judged j{&item, Fate::kept, "", std::nullopt};
        const auto it = listed.find(item.href);
        if (it == listed.end()) {
            j.fate = Fate::gone;
        } else {
            j.etag = std::string(it->second);
            if (j.etag != item.etag) {
                const std::optional<ServerEvent>* now = readOf(item.href);
                if (!now) j.fate = Fate::unread;
                else if (!*now) j.fate = Fate::changedToOther;
                else {
                    j.now = **now;
                    j.fate = SameOnServer((*now)->event, item.event) ? Fate::sameEventNewEtag : Fate::changed;
                }
            }
        }
        itemsByEvent[KeyOf(item.event)].push_back(std::move(j));
    }
    std::map<Key, std::vector<std::size_t>> fileByEvent;
    for (std::size_t i = 0; i < fileEvents.size(); ++i) fileByEvent[KeyOf(fileEvents[i])].push_back(i);

    SyncPlan plan;
    std::vector<SyncAction>& actions = plan.actions;
    std::vector<Incoming> incoming;
    std::vector<std::size_t> fileNew;
    // Events whose object is gone: removed here, unless the object turns up under another
    // href (a server that moved it, a client that wrote it anew).
    struct Gone {
        std::size_t fileIndex;
        std::string href;
    };
    std::map<Key, std::deque<Gone>> moved;

    // Each event of the file claims an item of the same event, twins in turn.
    for (auto& [key, judged] : itemsByEvent) {
        std::stable_sort(judged.begin(), judged.end(),
                         [](const Judged& a, const Judged& b) { return ClaimOrder(a.fate) < ClaimOrder(b.fate); });
        const auto files = fileByEvent.find(key);
        const std::size_t inFile = files == fileByEvent.end() ? 0 : files->second.size();
        for (std::size_t n = 0; n < judged.size(); ++n) {
            const Judged& j = judged[n];
            const std::string& href = j.item->href;
            if (n < inFile) {
                const std::size_t index = files->second[n];
                switch (j.fate) {
                case Fate::kept:
                case Fate::unread: break;
                case Fate::sameEventNewEtag: {
                    SyncAction a = Bookkeeping(ActionKind::noteEtag, href, j.etag);
                    a.uid = j.now->uid;
                    actions.push_back(std::move(a));
                    break;
                }
                case Fate::changed: incoming.push_back({*j.now, href, j.etag, index}); break;
                case Fate::gone: moved[ServerKeyOf(fileEvents[index])].push_back({index, href}); break;
                case Fate::changedToOther: {
                    actions.push_back(RemoveHere(fileEvents, index, href));
                    actions.push_back(LeaveAlone(href, j.etag, true));
                    break;
                }
                }
            } else {
                switch (j.fate) {
                case Fate::unread: break;
                case Fate::kept: {
                    if (j.item->event.type == Alarm && j.item->event.dateCode < today) {
                        actions.push_back(Bookkeeping(ActionKind::forget, href, ""));
                        actions.push_back(LeaveAlone(href, j.etag, false));
                        break;
                    }
                    SyncAction a = Bookkeeping(ActionKind::removeThere, href, j.item->etag);
                    a.event = j.item->event;
                    actions.push_back(std::move(a));
                    break;
                }
                // Lost in the file but changed on the server: the change is not lost.
                case Fate::sameEventNewEtag:
                case Fate::changed: incoming.push_back({*j.now, href, j.etag}); break;
                case Fate::changedToOther: {
                    actions.push_back(Bookkeeping(ActionKind::forget, href, ""));
                    actions.push_back(LeaveAlone(href, j.etag, true));
                    break;
                }
                case Fate::gone: actions.push_back(Bookkeeping(ActionKind::forget, href, "")); break;
                }
            }
        }
        for (std::size_t n = judged.size(); n < inFile; ++n) fileNew.push_back(files->second[n]);
    }
    for (const auto& [key, indexes] : fileByEvent) {
        if (itemsByEvent.count(key) == 0) fileNew.insert(fileNew.end(), indexes.begin(), indexes.end());
    }
    std::sort(fileNew.begin(), fileNew.end());

    // Objects the state does not pair with an event.
    std::unordered_map<std::string_view, std::string_view> leftAlone;
    for (const LeftAloneItem& l : state.leftAlone) {
        if (stateHrefs.count(l.href) != 0) continue;
        leftAlone.emplace(l.href, l.etag);
        if (listed.count(l.href) == 0) actions.push_back(Bookkeeping(ActionKind::forget, l.href, ""));
    }
    std::unordered_set<std::string_view> seen;
    for (const ServerObject& o : server.listing) {
        if (stateHrefs.count(o.href) != 0 || !seen.insert(o.href).second) continue;
        const auto known = leftAlone.find(o.href);
        if (known != leftAlone.end() && known->second == o.etag) continue;
        const std::optional<ServerEvent>* now = readOf(o.href);
        if (!now) continue;
        if (*now) {
            incoming.push_back({**now, o.href, o.etag});
        } else {
            actions.push_back(LeaveAlone(o.href, o.etag, true));
        }
    }

    // A new event of the file and an object that holds the same event are one.
    // (The server's reading of an event costs a write and a read of its object: with nothing
    // coming in, nothing pairs, and a first pass onto an empty calendar skips it.)
    std::map<Key, std::deque<std::size_t>> unpaired;
    for (std::size_t index : fileNew) {
        unpaired[incoming.empty() ? Key{} : ServerKeyOf(fileEvents[index])].push_back(index);
    }
    // A new event of the file comes first, then one whose object is gone.
    const auto partner = [&](const Key& key) -> std::optional<Gone> {
        if (auto m = unpaired.find(key); m != unpaired.end() && !m->second.empty()) {
            const std::size_t index = m->second.front();
            m->second.pop_front();
            return Gone{index, ""};
        }
        if (auto m = moved.find(key); m != moved.end() && !m->second.empty()) {
            Gone gone = std::move(m->second.front());
            m->second.pop_front();
            return gone;
        }
        return std::nullopt;
    };
    for (Incoming& in : incoming) {
        if (const std::optional<Gone> match = partner(ServerKeyOf(in.object.event))) {
            const std::size_t index = match->fileIndex;
            if (in.replaces != SyncAction::kNoIndex) actions.push_back(RemoveHere(fileEvents, in.replaces, in.href));
            if (!match->href.empty()) actions.push_back(Bookkeeping(ActionKind::forget, match->href, ""));
            SyncAction p = Bookkeeping(ActionKind::pair, in.href, in.etag);
            p.fileIndex = index;
            p.event = fileEvents[index];
            p.uid = std::move(in.object.uid);
            actions.push_back(std::move(p));
            continue;
        }
        SyncAction a = Bookkeeping(in.replaces == SyncAction::kNoIndex ? ActionKind::addHere : ActionKind::replaceHere,
                                   in.href, in.etag);
        a.fileIndex = in.replaces;
        a.event = std::move(in.object.event);
        a.uid = std::move(in.object.uid);
        actions.push_back(std::move(a));
    }

    for (const auto& [key, gone] : moved) {
        for (const Gone& g : gone) actions.push_back(RemoveHere(fileEvents, g.fileIndex, g.href));
    }

    // What is left of the new events goes to the server.
    std::vector<std::size_t> toSend;
    for (const auto& [key, indexes] : unpaired) toSend.insert(toSend.end(), indexes.begin(), indexes.end());
    std::sort(toSend.begin(), toSend.end());
    if (!toSend.empty()) {
        std::unordered_set<std::string> takenUids;
        for (const SyncedItem& i : state.items) takenUids.insert(i.uid);
        for (const SyncAction& a : actions) takenUids.insert(a.uid);
        for (const auto& [href, object] : server.read) {
            if (object) takenUids.insert(object->uid);
        }
        const std::vector<std::string> uids = FreshUids(fileEvents, toSend, takenUids);
        std::unordered_set<std::string> takenHrefs;
        for (const ServerObject& o : server.listing) takenHrefs.insert(o.href);
        for (const SyncedItem& i : state.items) takenHrefs.insert(i.href);
        for (std::size_t n = 0; n < toSend.size(); ++n) {
            SyncAction s;
            s.kind = ActionKind::sendNew;
            s.fileIndex = toSend[n];
            s.event = fileEvents[toSend[n]];
            s.uid = uids[n];
            s.href = NewHref(server.collection, s.uid, takenHrefs);
            actions.push_back(std::move(s));
        }
    }

    plan.newState = StateAfter(state, actions, std::vector<ActionResult>(actions.size()));
    return plan;
}

SyncState StateAfter(const SyncState& before, const std::vector<SyncAction>& actions,
                     const std::vector<ActionResult>& results) {
    std::map<std::string, SyncedItem> items;
    for (const SyncedItem& i : before.items) items.emplace(i.href, i);
    std::map<std::string, std::string> leftAlone;
    for (const LeftAloneItem& l : before.leftAlone) leftAlone.emplace(l.href, l.etag);

    for (std::size_t n = 0; n < actions.size() && n < results.size(); ++n) {
        const SyncAction& a = actions[n];
        if (results[n].outcome != ActionResult::Outcome::done) continue;
        switch (a.kind) {
        case ActionKind::sendNew: items[a.href] = {a.uid, a.event, a.href, results[n].etag}; break;
        case ActionKind::addHere:
        case ActionKind::replaceHere:
        case ActionKind::pair:
            items[a.href] = {a.uid, a.event, a.href, a.etag};
            leftAlone.erase(a.href);
            break;
        case ActionKind::noteEtag:
            if (auto it = items.find(a.href); it != items.end()) it->second.etag = a.etag, it->second.uid = a.uid;
            break;
        case ActionKind::removeThere:
        case ActionKind::removeHere: items.erase(a.href); break;
        case ActionKind::forget:
            items.erase(a.href);
            leftAlone.erase(a.href);
            break;
        case ActionKind::leaveAlone: leftAlone[a.href] = a.etag; break;
        }
    }

    SyncState after;
    after.syncToken = before.syncToken;
    after.items.reserve(items.size());
    for (auto& [href, item] : items) after.items.push_back(std::move(item));
    for (auto& [href, etag] : leftAlone) {
        if (items.count(href) == 0) after.leftAlone.push_back({href, std::move(etag)});
    }
    return after;
}

}  // namespace calsync
