#include "sync/resultline.h"

namespace calsync {

SyncCounts& SyncCounts::operator+=(const SyncCounts& other) {
    sent += other.sent;
    received += other.received;
    removedHere += other.removedHere;
    removedThere += other.removedThere;
    leftAlone += other.leftAlone;
    return *this;
}

SyncCounts CountDone(const std::vector<SyncAction>& actions, const std::vector<ActionResult>& results) {
    SyncCounts counts;
    for (std::size_t n = 0; n < actions.size() && n < results.size(); ++n) {
        if (results[n].outcome != ActionResult::Outcome::done) continue;
        switch (actions[n].kind) {
        case ActionKind::sendNew: ++counts.sent; break;
        case ActionKind::addHere:
        case ActionKind::replaceHere: ++counts.received; break;
        case ActionKind::removeHere: ++counts.removedHere; break;
        case ActionKind::removeThere: ++counts.removedThere; break;
        case ActionKind::leaveAlone: counts.leftAlone += actions[n].told ? 1 : 0; break;
        case ActionKind::pair:
        case ActionKind::noteEtag:
        case ActionKind::forget: break;
        }
    }
    return counts;
}

namespace {

std::string Counted(const SyncCounts& c) {
    const auto n = [](std::size_t v) { return std::to_string(v); };
    return "Sent " + n(c.sent) + ", received " + n(c.received) + ", removed " + n(c.removedHere) + " here and " +
           n(c.removedThere) + " there, " + n(c.leftAlone) + " left alone";
}

}  // namespace

std::string ResultLine(const SyncCounts& c) { return c == SyncCounts{} ? "Nothing to do." : Counted(c) + "."; }

std::string ResultLine(const SyncCounts& counts, const ContactCounts& c) {
    if (c == ContactCounts{}) return ResultLine(counts);
    std::string line = Counted(counts);
    const auto n = [](std::size_t v) { return std::to_string(v); };
    line += "; contacts: " + n(c.added) + " added, " + n(c.changed) + " changed, " + n(c.removed) + " removed";
    if (c.skipped != 0) line += ", " + n(c.skipped) + (c.skipped == 1 ? " card" : " cards") + " skipped";
    return line + ".";
}

}  // namespace calsync
