/*
 * Brings the events of one file and one calendar together in memory, and returns the new events
 * and state for the caller to write. Each round lists the store, reads the bodies it needs, lets
 * Decide make a plan, sends the plan's requests in order, then changes the events and derives the
 * next state from the results. A second round starts from what the first one left.
 */
#include "sync/syncpass.h"

#include <algorithm>

#include "sync/identity.h"

namespace calsync {

namespace {

using Outcome = ActionResult::Outcome;

bool ChangesFile(ActionKind kind) {
    return kind == ActionKind::addHere || kind == ActionKind::replaceHere || kind == ActionKind::removeHere;
}

// The file's changes of a plan, made on events: removals by the index the decision saw,
// additions at the end.
void ApplyToFile(const std::vector<SyncAction>& actions, std::vector<EventRecord>& events) {
    // Removals are only marked at first: erasing at once would shift the indexes that later
    // actions carry.
    std::vector<bool> removed(events.size(), false);
    std::vector<EventRecord> added;
    for (const SyncAction& a : actions) {
        if (!ChangesFile(a.kind)) continue;
        // A replacement does both steps: replacing index 1 of A, B, C with X gives A, C, X. An
        // index past the end removes nothing.
        if (a.fileIndex < events.size()) removed[a.fileIndex] = true;
        if (a.kind != ActionKind::removeHere) added.push_back(a.event);
    }
    std::vector<EventRecord> kept;
    kept.reserve(events.size() + added.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!removed[i]) kept.push_back(std::move(events[i]));
    }
    for (EventRecord& e : added) kept.push_back(std::move(e));
    events = std::move(kept);
}

}  // namespace

PassResult RunPass(const std::vector<EventRecord>& fileEvents, const SyncState& state, CalendarStore& store,
                   DateCode today, const std::string& stamp) {
    PassResult pass;
    pass.events = fileEvents;
    pass.state = state;
    constexpr int kRounds = 2;  // the second only after a refusal, and only once
    for (int round = 0; round < kRounds; ++round) {
        ServerView view;
        view.collection = store.Collection();
        std::optional<Listing> listing = store.List(pass.state);
        if (!listing) {
            // Events and state still belong together here: untouched copies in the first round,
            // the first round's results in the second.
            pass.ok = false;
            return pass;
        }
        view.listing = std::move(listing->objects);
        const std::vector<std::string> toRead = HrefsToRead(KnownObjects(pass.state), view.listing);
        if (!toRead.empty()) {
            std::optional<std::map<std::string, std::string>> bodies = store.Read(toRead);
            if (!bodies) {
                pass.ok = false;
                return pass;
            }
            for (const auto& [href, body] : *bodies) view.read.emplace(href, ReadServerObject(body, today));
        }
        // The token may move on only when the state will know every object it covers: an
        // object not read now would never be told again.
        const bool allRead = std::all_of(toRead.begin(), toRead.end(),
                                         [&view](const std::string& href) { return view.read.count(href) != 0; });

        const SyncPlan plan = Decide(pass.events, pass.state, view, today);
        // Runs parallel to plan.actions; entries for actions that send no request keep their
        // default.
        std::vector<ActionResult> results(plan.actions.size());
        bool refused = false;
        for (std::size_t n = 0; n < plan.actions.size() && pass.ok; ++n) {
            const SyncAction& a = plan.actions[n];
            if (a.kind == ActionKind::sendNew) results[n] = store.Put(a.href, ObjectBody(a.event, a.uid, stamp));
            else if (a.kind == ActionKind::removeThere) results[n] = store.Delete(a.href, a.etag);
            else continue;
            // A refusal does not stop the loop, so the other requests are still sent in this
            // round.
            refused = refused || results[n].outcome == Outcome::changedMeanwhile;
            if (results[n].outcome == Outcome::failed) {
                pass.ok = false;
                // Requests that were never sent are marked failed, so that StateAfter and
                // CountDone do not see a default result for them.
                for (std::size_t rest = n + 1; rest < plan.actions.size(); ++rest) {
                    const ActionKind kind = plan.actions[rest].kind;
                    if (kind == ActionKind::sendNew || kind == ActionKind::removeThere)
                        results[rest].outcome = Outcome::failed;
                }
            }
        }
        // Done even after a failed request, since the changes to the file need nothing more from
        // the server.
        ApplyToFile(plan.actions, pass.events);
        for (const SyncAction& a : plan.actions) pass.fileChanged = pass.fileChanged || ChangesFile(a.kind);
        pass.state = StateAfter(pass.state, plan.actions, results);
        // Only listing->objects was moved from above, so the token is still there. Otherwise the
        // old token stays, and the next pass asks from there again.
        if (allRead && pass.ok && !refused) pass.state.syncToken = listing->syncToken;
        pass.counts += CountDone(plan.actions, results);
        pass.settled = !refused;
        if (!pass.ok || !refused) break;
    }
    return pass;
}

}  // namespace calsync
