#pragma once

#include <string>
#include <vector>

#include "interchange/interchange.h"

namespace calsync {

using interchange::EventRecord;

// An event of the file as an object of the server holds it.
struct ServerEvent {
    EventRecord event;
    std::string uid;  // the object's UID; empty when it has none
};

// An event of the file paired with one object of the server, as the last pass left them.
struct SyncedItem {
    // The object's UID: the stable UID the export gave the event when it was sent (a server
    // refuses a second object with a UID it holds), or another client's.
    std::string uid;
    EventRecord event;   // as the file holds it: its bytes, not the server's reading of them
    std::string href;    // the object's path on the server, unique within the state
    std::string etag;    // as the server wrote it, quotes and all; empty when it gave none
};

// The same event, byte for byte.
inline bool SameEvent(const EventRecord& a, const EventRecord& b) {
    return a.type == b.type && a.dateCode == b.dateCode && a.message == b.message;
}

inline bool operator==(const SyncedItem& a, const SyncedItem& b) {
    return a.uid == b.uid && SameEvent(a.event, b.event) && a.href == b.href && a.etag == b.etag;
}

// A server object that holds no event of the file (a timed event, a to-do): left alone, and
// kept here so that it is read again only when its ETag changes.
struct LeftAloneItem {
    std::string href;
    std::string etag;
    bool operator==(const LeftAloneItem&) const = default;
};

// One event a card gave, as the file holds it.
struct CardEvent {
    EventRecord event;
    // false once the user deleted it from the file: it stays out until the card changes.
    bool inFile = true;
    bool operator==(const CardEvent& other) const { return inFile == other.inFile && SameEvent(event, other.event); }
};

// A card of an address book followed, and the events it gave the file.
struct CardItem {
    std::string href;  // the card's path on the server, unique within its address book
    std::string etag;
    std::string uid;   // the card's UID, which outlives a move to another href; empty for none
    std::vector<CardEvent> events;
    bool operator==(const CardItem&) const = default;
};

// An address book followed: its cards in the order of their hrefs.
struct AddressBookState {
    std::string url;  // absolute, ending in "/", as the settings name it
    std::string syncToken;
    std::vector<CardItem> cards;
    bool operator==(const AddressBookState&) const = default;
};

// What one event file and one calendar had in common after the last pass. Both lists are in
// the order of their hrefs, and no href is in both. An empty state is a first pass.
struct SyncState {
    std::vector<SyncedItem> items;
    std::vector<LeftAloneItem> leftAlone;
    // The calendar's sync-collection token for what the lists hold: a server that offers the
    // report then tells only what changed since. Empty for none.
    std::string syncToken;
    // The address books followed, in the order of their URLs: which events came from which card.
    std::vector<AddressBookState> books = {};
    bool operator==(const SyncState&) const = default;
};

}  // namespace calsync
