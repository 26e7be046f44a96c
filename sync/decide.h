#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/datecode.h"
#include "sync/syncstate.h"

// One pass of the two-way sync decided as a plan, without a request or a file touched: a pure
// function of the file's events, the state of the last pass and what the server says now.
//
// For each event the state knows, the file side either still has it or lost it (an event
// cannot change in the file: an edit is a removal and an addition), and the server side kept
// the object, changed it (a new ETag) or removed it:
//
//   file \ server   kept             changed                   removed
//   has it          nothing          replaced here             removed here
//   lost it         removed there    comes back (nothing lost) forgotten
//
// An alarm whose day has passed is lost by the file of itself, not by the user: its object
// stays on the server, left alone, as part of that calendar's past.
//
// A change into something that is no event of the file removes the event here and leaves the
// object alone. An object removed while the same event turns up under another href was moved. Events new in the file are sent, objects new on the server come in, except
// that a new event and a new or changed object that are the same event pair up instead of
// making twins: so a first pass, or one after the state was lost, onto a calendar that holds
// an export of the file sends and receives nothing.
namespace calsync {

struct ServerObject {
    std::string href;
    std::string etag;
};

// What the server says in a pass.
struct ServerView {
    std::string collection;             // the calendar's path, ending in "/": new objects go there
    std::vector<ServerObject> listing;  // every object in the calendar, not the calendar itself
    // The objects read, by href: the event of the file each holds, or none. The decision needs
    // those that HrefsToRead names; an object it needs and was not given is left as it is.
    std::map<std::string, std::optional<ServerEvent>> read;
};

// The calendar's objects as the state knows them: those paired and those left alone.
std::vector<ServerObject> KnownObjects(const SyncState& state);
// The objects of the listing that are new or changed since those known at the last pass.
std::vector<std::string> HrefsToRead(const std::vector<ServerObject>& known, const std::vector<ServerObject>& listing);

enum class ActionKind {
    sendNew,      // PUT with If-None-Match: *
    removeThere,  // DELETE with If-Match: etag
    addHere,      // the object's event into the file
    replaceHere,  // the file's event at fileIndex replaced by the object's changed event
    removeHere,   // the file's event at fileIndex removed
    // Bookkeeping alone: no request and no change of the file.
    pair,         // the file's event at fileIndex is the object at href already
    noteEtag,     // a new ETag on the same event
    forget,       // gone from the server, and from the file or never an event of it
    leaveAlone,   // an object that holds no event of the file
};

struct SyncAction {
    static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

    ActionKind kind = ActionKind::forget;
    std::size_t fileIndex = kNoIndex;  // into the file's events, for those that name one
    EventRecord event;                 // sent, added, the replacement, or the file's when paired
    std::string uid;                   // the object's UID: sent, or as read
    std::string href;
    std::string etag;                  // removeThere: the If-Match; otherwise the ETag kept
    bool told = false;                 // leaveAlone: new or changed in this pass, so counted
};

struct SyncPlan {
    std::vector<SyncAction> actions;  // bookkeeping and changes of the file before requests
    SyncState newState;               // the state once every action is done
};

// today tells the alarms that have passed: the file lets them go, the server keeps them.
SyncPlan Decide(const std::vector<EventRecord>& fileEvents, const SyncState& state, const ServerView& server,
                DateCode today);

// How an action ended. Bookkeeping is always done; a change of the file is done when the
// file was written.
struct ActionResult {
    enum class Outcome { done, changedMeanwhile, failed } outcome = Outcome::done;
    std::string etag;  // sendNew: the ETag the server gave, if it gave one
};

// The state after the actions, where results[i] is the end of actions[i]: only what was done
// counts, so a pass cut short leaves a state that the next pass decides from again.
SyncState StateAfter(const SyncState& before, const std::vector<SyncAction>& actions,
                     const std::vector<ActionResult>& results);

}  // namespace calsync
