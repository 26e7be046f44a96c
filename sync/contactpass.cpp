#include "sync/contactpass.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/storedtext.h"
#include "sync/identity.h"

namespace calsync {

namespace {

// Events are the same when they read the same, as for an import: a message typed in an older
// file's Windows-1252 pairs with a card's UTF-8.
using Key = std::string;
Key KeyOf(const EventRecord& e) {
    return std::to_string(e.type) + ' ' + std::to_string(e.dateCode) + ' ' + StoredTextToUtf8(e.message);
}

bool SameEvents(const std::vector<CardEvent>& old, const std::vector<EventRecord>& now) {
    if (old.size() != now.size()) return false;
    std::vector<Key> a, b;
    for (const CardEvent& e : old) a.push_back(KeyOf(e.event));
    for (const EventRecord& e : now) b.push_back(KeyOf(e));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

// A card of the pass, with where each of its events is in the file (kNowhere: not there).
struct WorkCard {
    CardItem item;
    std::vector<std::size_t> at;
};

class Pass {
public:
    // calendarItems: the file's events paired with the calendar's objects. A card never takes
    // one over: the pass of the calendar would see it gone from the file and delete the object.
    Pass(const std::vector<EventRecord>& fileEvents, const std::vector<SyncedItem>& calendarItems)
        : m_file(fileEvents), m_removed(fileEvents.size()), m_claimed(fileEvents.size()) {
        for (const SyncedItem& item : calendarItems) ++m_calendars[KeyOf(item.event)];
        std::unordered_map<Key, std::size_t> calendarLeft = m_calendars;
        m_unclaimed.reserve(fileEvents.size());
        for (std::size_t i = 0; i < fileEvents.size(); ++i) {
            Key key = KeyOf(fileEvents[i]);
            if (const auto it = calendarLeft.find(key); it != calendarLeft.end() && it->second > 0) {
                --it->second;
                continue;
            }
            m_unclaimed[std::move(key)].at.push_back(i);
        }
    }

    // The card's events that the file still holds claim them; the others the user deleted.
    WorkCard Claim(const CardItem& card) {
        WorkCard work{card, std::vector<std::size_t>(card.events.size(), kNowhere)};
        for (std::size_t e = 0; e < card.events.size(); ++e) {
            CardEvent& event = work.item.events[e];
            if (!event.inFile) continue;
            const Key key = KeyOf(event.event);
            work.at[e] = Take(key);
            event.inFile = work.at[e] != kNowhere || OnCalendar(key);
        }
        return work;
    }

    void New(WorkCard& card, const std::vector<EventRecord>& events) {
        for (const EventRecord& e : events) m_counts.added += Add(card, e);
    }

    // The events of a card that changed: those it still gives stay, the rest go, the new come.
    void Replace(WorkCard& card, const std::vector<EventRecord>& events) {
        WorkCard old = std::move(card);
        card = WorkCard{old.item, {}};
        card.item.events.clear();
        std::vector<bool> kept(old.item.events.size(), false);
        std::size_t in = 0, out = 0;
        for (const EventRecord& e : events) {
            const Key key = KeyOf(e);
            std::size_t match = kNowhere;
            for (std::size_t n = 0; n < old.item.events.size() && match == kNowhere; ++n) {
                if (!kept[n] && old.item.events[n].inFile && KeyOf(old.item.events[n].event) == key) match = n;
            }
            if (match != kNowhere) {
                kept[match] = true;
                card.item.events.push_back(old.item.events[match]);
                card.at.push_back(old.at[match]);
            } else {
                in += Add(card, e);
            }
        }
        for (std::size_t n = 0; n < old.item.events.size(); ++n) {
            if (!kept[n]) out += Remove(old.at[n]);
        }
        const std::size_t changed = std::min(in, out);
        m_counts.changed += changed;
        m_counts.added += in - changed;
        m_counts.removed += out - changed;
    }

    void Gone(const WorkCard& card) {
        for (std::size_t at : card.at) m_counts.removed += Remove(at);
    }

    void Skipped() { ++m_counts.skipped; }

    // The file's events, those removed left out and those added at the end.
    ContactsPass Finish(std::vector<AddressBookState> books) {
        ContactsPass result;
        result.books = std::move(books);
        result.counts = m_counts;
        for (std::size_t i = 0; i < m_file.size(); ++i) {
            if (m_removed[i]) continue;
            result.events.push_back(m_file[i]);
            result.fromCard.push_back(m_claimed[i]);
        }
        for (std::size_t n = 0; n < m_added.size(); ++n) {
            if (m_addedGone[n]) continue;
            result.events.push_back(std::move(m_added[n]));
            result.fromCard.push_back(true);
        }
        result.fileChanged = std::find(m_addedGone.begin(), m_addedGone.end(), false) != m_addedGone.end() ||
                             std::find(m_removed.begin(), m_removed.end(), true) != m_removed.end();
        return result;
    }

private:
    std::size_t Take(const Key& key) {
        const auto it = m_unclaimed.find(key);
        if (it == m_unclaimed.end() || it->second.next == it->second.at.size()) return kNowhere;
        const std::size_t index = it->second.at[it->second.next++];
        m_claimed[index] = true;
        return index;
    }

    // An event of the card into the file, unless the file holds it unclaimed (typed by hand,
    // imported before): that one is then the card's. 1 when the file gains an event.
    // A twin paired with the calendar's object stands for it: present, but not the card's to
    // remove.
    std::size_t Add(WorkCard& card, const EventRecord& e) {
        card.item.events.push_back({e, true});
        const Key key = KeyOf(e);
        std::size_t at = Take(key);
        const bool added = at == kNowhere && !OnCalendar(key);
        if (added) {
            at = m_file.size() + m_added.size();
            m_added.push_back(e);
            m_addedGone.push_back(false);
        }
        card.at.push_back(at);
        return added ? 1 : 0;
    }

    bool OnCalendar(const Key& key) const { return m_calendars.count(key) != 0; }

    // 1 when the file loses an event.
    std::size_t Remove(std::size_t at) {
        if (at == kNowhere) return 0;
        if (at < m_file.size()) {
            m_removed[at] = true;
            m_claimed[at] = false;
        } else {
            m_addedGone[at - m_file.size()] = true;
        }
        return 1;
    }

    const std::vector<EventRecord>& m_file;
    std::vector<bool> m_removed;
    // The file's events by key, twins in the file's order; those before next are claimed.
    struct Twins {
        std::vector<std::size_t> at;
        std::size_t next = 0;
    };
    std::unordered_map<Key, Twins> m_unclaimed;
    std::unordered_map<Key, std::size_t> m_calendars;  // the calendar's events, by key
    std::vector<bool> m_claimed;
    std::vector<EventRecord> m_added;
    std::vector<bool> m_addedGone;  // added, then removed again in the same pass
    ContactCounts m_counts;
};

// One address book's listing and cards made into its cards now.
bool FollowBook(Pass& pass, AddressBookState& book, std::vector<WorkCard>& cards, AddressBookStore& store,
                DateCode today) {
    Listing known;
    known.syncToken = book.syncToken;
    for (const WorkCard& c : cards) known.objects.push_back({c.item.href, c.item.etag});
    const std::optional<Listing> listing = store.ListBook(book.url, known);
    if (!listing) return false;
    const std::vector<std::string> toRead = HrefsToRead(known.objects, listing->objects);

    std::unordered_map<std::string, std::size_t> byHref;
    for (std::size_t n = 0; n < cards.size(); ++n) byHref.emplace(cards[n].item.href, n);
    std::vector<bool> listed(cards.size(), false);
    std::unordered_map<std::string_view, std::string_view> etagOf;
    for (const ServerObject& o : listing->objects) {
        etagOf.emplace(o.href, o.etag);
        if (const auto known = byHref.find(o.href); known != byHref.end()) listed[known->second] = true;
    }
    std::vector<WorkCard> fresh;  // cards not known at their href
    std::vector<std::pair<WorkCard, std::vector<EventRecord>>> arrived;
    bool allRead = true;
    const bool read = ForEachCard(store, book.url, toRead, [&](const std::string& href, const std::string* body) {
        if (!body) {
            allRead = false;
            return true;
        }
        const std::string etag(etagOf.at(href));
        const std::optional<std::vector<EventRecord>> events = CardEvents(*body, today);
        if (const auto known = byHref.find(href); known != byHref.end()) {
            WorkCard& card = cards[known->second];
            card.item.etag = etag;
            card.item.uid = UidIn(*body, "VCARD");
            if (!events) pass.Skipped();
            else if (!SameEvents(card.item.events, *events)) pass.Replace(card, *events);
            return true;
        }
        WorkCard card{{href, etag, UidIn(*body, "VCARD"), {}}, {}};
        if (!events) {
            pass.Skipped();
            fresh.push_back(std::move(card));
        } else {
            arrived.emplace_back(std::move(card), std::move(*events));
        }
        return true;
    });
    if (!read) return false;
    // A card at a new href with the UID of one gone is that card, moved.
    std::unordered_map<std::string, std::size_t> goneByUid;
    for (std::size_t n = 0; n < cards.size(); ++n) {
        if (!listed[n] && !cards[n].item.uid.empty()) goneByUid.emplace(cards[n].item.uid, n);
    }
    for (auto& [card, events] : arrived) {
        const auto moved = card.item.uid.empty() ? goneByUid.end() : goneByUid.find(card.item.uid);
        if (moved != goneByUid.end()) {
            WorkCard& old = cards[moved->second];
            goneByUid.erase(moved);
            old.item.href = card.item.href;
            old.item.etag = card.item.etag;
            listed[&old - cards.data()] = true;
            if (!SameEvents(old.item.events, events)) pass.Replace(old, events);
            continue;
        }
        pass.New(card, events);
        fresh.push_back(std::move(card));
    }
    std::vector<WorkCard> now;
    for (std::size_t n = 0; n < cards.size(); ++n) {
        if (listed[n]) now.push_back(std::move(cards[n]));
        else pass.Gone(cards[n]);
    }
    for (WorkCard& c : fresh) now.push_back(std::move(c));
    std::sort(now.begin(), now.end(), [](const WorkCard& a, const WorkCard& b) { return a.item.href < b.item.href; });
    cards = std::move(now);
    // The token moves on only when each card it covers was read: one missed would never be told.
    if (allRead) book.syncToken = listing->syncToken;
    return true;
}

}  // namespace

bool ForEachCard(AddressBookStore& store, const std::string& bookUrl, const std::vector<std::string>& hrefs,
                 const std::function<bool(const std::string& href, const std::string* card)>& take) {
    for (std::size_t start = 0; start < hrefs.size(); start += kObjectsPerRead) {
        const std::vector<std::string> batch(
            hrefs.begin() + static_cast<std::ptrdiff_t>(start),
            hrefs.begin() + static_cast<std::ptrdiff_t>(std::min(hrefs.size(), start + kObjectsPerRead)));
        const std::optional<std::map<std::string, std::string>> bodies = store.ReadCards(bookUrl, batch);
        if (!bodies) return false;
        for (const std::string& href : batch) {
            const auto body = bodies->find(href);
            if (!take(href, body == bodies->end() ? nullptr : &body->second)) return false;
        }
    }
    return true;
}

std::optional<std::vector<EventRecord>> CardEvents(std::string_view card, DateCode today) {
    interchange::ImportResult read = interchange::ReadContactsOrCalendar(card, today);
    if (read.kind != interchange::ImportResult::Kind::contacts || read.unreadable != 0) return std::nullopt;
    return std::move(read.events);
}

ContactsPass RunContactsPass(const std::vector<EventRecord>& fileEvents, const SyncState& state,
                             const std::vector<std::string>& bookUrls, AddressBookStore* store, DateCode today) {
    Pass pass(fileEvents, state.items);
    std::vector<std::pair<AddressBookState, std::vector<WorkCard>>> work;
    for (const AddressBookState& book : state.books) {
        std::vector<WorkCard> cards;
        for (const CardItem& card : book.cards) cards.push_back(pass.Claim(card));
        work.emplace_back(AddressBookState{book.url, book.syncToken, {}}, std::move(cards));
    }
    if (store) {
        for (auto& [book, cards] : work) {
            if (std::find(bookUrls.begin(), bookUrls.end(), book.url) != bookUrls.end()) continue;
            for (const WorkCard& c : cards) pass.Gone(c);
            cards.clear();
            book.url.clear();  // no longer followed
        }
        for (const std::string& url : bookUrls) {
            auto it = std::find_if(work.begin(), work.end(), [&](const auto& w) { return w.first.url == url; });
            if (it == work.end()) it = work.insert(work.end(), {AddressBookState{url, "", {}}, {}});
            if (!FollowBook(pass, it->first, it->second, *store, today)) {
                ContactsPass failed;
                failed.ok = false;
                return failed;
            }
        }
    }
    std::vector<AddressBookState> after;
    for (auto& [book, cards] : work) {
        if (book.url.empty()) continue;
        for (WorkCard& c : cards) book.cards.push_back(std::move(c.item));
        after.push_back(std::move(book));
    }
    std::sort(after.begin(), after.end(),
              [](const AddressBookState& a, const AddressBookState& b) { return a.url < b.url; });
    return pass.Finish(std::move(after));
}

PassResult RunPassWithContacts(const std::vector<EventRecord>& fileEvents, const SyncState& state,
                               CalendarStore& calendar, AddressBookStore* books,
                               const std::vector<std::string>& bookUrls, DateCode today, const std::string& stamp) {
    ContactsPass contacts = RunContactsPass(fileEvents, state, bookUrls, books, today);
    // An address book that cannot be read holds up no calendar: its cards stay as the state
    // knows them, their events still kept apart, and the pass is told as failed.
    const bool booksRead = contacts.ok;
    if (!booksRead) contacts = RunContactsPass(fileEvents, state, bookUrls, nullptr, today);
    std::vector<EventRecord> own, fromCards;
    for (std::size_t i = 0; i < contacts.events.size(); ++i)
        (contacts.fromCard[i] ? fromCards : own).push_back(std::move(contacts.events[i]));
    SyncState calendarState{state.items, state.leftAlone, state.syncToken};
    PassResult pass = RunPass(own, calendarState, calendar, today, stamp);
    pass.events.insert(pass.events.end(), std::make_move_iterator(fromCards.begin()),
                       std::make_move_iterator(fromCards.end()));
    pass.state.books = std::move(contacts.books);
    pass.contacts = contacts.counts;
    pass.fileChanged = pass.fileChanged || contacts.fileChanged;
    pass.ok = pass.ok && booksRead;
    return pass;
}

}  // namespace calsync
