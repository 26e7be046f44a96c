/*
 * Turns the counts of a sync pass into text, and one of those texts back into counts. CountDone
 * tallies the finished actions into SyncCounts; ResultLine writes them, with the contacts' counts
 * when given, as a sentence of fixed shape, and ParseResultLine takes that sentence apart piece by
 * piece. StatusLine gives the same counts in a shorter form, which ParseResultLine does not read.
 * The wording in Counted and ResultLine and the literals in ParseResultLine have to change
 * together, or the parser refuses the new lines.
 */
#include "sync/resultline.h"

#include <charconv>

namespace calsync {

SyncCounts& SyncCounts::operator+=(const SyncCounts& other) {
    sent += other.sent;
    received += other.received;
    removedHere += other.removedHere;
    removedThere += other.removedThere;
    leftAlone += other.leftAlone;
    return *this;
}

// Pairs the two lists by index and stops at the end of the shorter one, so an action without a
// result is not counted.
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
        // An object left alone counts only when its action is marked told; the three kinds below
        // add to no count even when done.
        case ActionKind::leaveAlone: counts.leftAlone += actions[n].told ? 1 : 0; break;
        case ActionKind::pair:
        case ActionKind::noteEtag:
        case ActionKind::forget: break;
        }
    }
    return counts;
}

namespace {

// Zeros are written out too, which keeps the pieces and their order fixed for the parser.
std::string Counted(const SyncCounts& c) {
    const auto n = [](std::size_t v) { return std::to_string(v); };
    return "Sent " + n(c.sent) + ", received " + n(c.received) + ", removed " + n(c.removedHere) + " here and " +
           n(c.removedThere) + " there, " + n(c.leftAlone) + " left alone";
}

}  // namespace

std::string ResultLine(const SyncCounts& c) { return c == SyncCounts{} ? "Nothing to do." : Counted(c) + "."; }

std::string ResultLine(const SyncCounts& counts, const ContactCounts& c) {
    // With no contact count set this is the plain form, "Nothing to do." included; with one, the
    // calendar part is written even if its counts are all 0.
    if (c == ContactCounts{}) return ResultLine(counts);
    std::string line = Counted(counts);
    const auto n = [](std::size_t v) { return std::to_string(v); };
    line += "; contacts: " + n(c.added) + " added, " + n(c.changed) + " changed, " + n(c.removed) + " removed";
    if (c.skipped != 0) line += ", " + n(c.skipped) + (c.skipped == 1 ? " card" : " cards") + " skipped";
    return line + ".";
}

namespace {

// Reads a number at the front of text and the literal after it; false when either is not there.
bool Take(std::string_view& text, std::size_t& value, std::string_view after) {
    // For an unsigned value from_chars takes no leading blank or minus, and it reports a number
    // too large for size_t as an error, so these give false. From "12, received 3" with after ",
    // received ", value becomes 12 and text is left as "3".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.starts_with(after)) return false;
    text.remove_prefix(after.size());
    return true;
}

}  // namespace

std::optional<ResultCounts> ParseResultLine(std::string_view line) {
    if (line == ResultLine({})) return ResultCounts{};
    constexpr std::string_view kHead = "Sent ";
    if (!line.starts_with(kHead)) return std::nullopt;
    line.remove_prefix(kHead.size());
    ResultCounts r;
    SyncCounts& c = r.calendar;
    if (!Take(line, c.sent, ", received ") || !Take(line, c.received, ", removed ") ||
        !Take(line, c.removedHere, " here and ") || !Take(line, c.removedThere, " there, ") ||
        !Take(line, c.leftAlone, " left alone"))
        return std::nullopt;
    if (line == ".") return r;
    ContactCounts& k = r.contacts;
    constexpr std::string_view kContacts = "; contacts: ";
    if (!line.starts_with(kContacts)) return std::nullopt;
    line.remove_prefix(kContacts.size());
    if (!Take(line, k.added, " added, ") || !Take(line, k.changed, " changed, ") || !Take(line, k.removed, " removed"))
        return std::nullopt;
    if (line.starts_with(", ")) {
        line.remove_prefix(2);
        if (!Take(line, k.skipped, " card")) return std::nullopt;
        // Take has already removed " card", so what remains tells singular from plural: "1 card
        // skipped" leaves " skipped", "2 cards skipped" leaves "s skipped".
        const std::string_view rest = k.skipped == 1 ? " skipped" : "s skipped";
        if (!line.starts_with(rest)) return std::nullopt;
        line.remove_prefix(rest.size());
    }
    // ResultLine adds the contacts part only when a count in it is not 0, so a part of zeros alone
    // is refused, as is anything after the stop.
    if (line != "." || k == ContactCounts{}) return std::nullopt;
    return r;
}

std::string StatusLine(const ResultCounts& r) {
    std::string line = "Synchronized";
    const auto add = [&](std::string& parts, std::size_t v, const char* what) {
        if (v == 0) return;
        parts += (parts.empty() ? "" : ", ") + std::to_string(v) + " " + what;
    };
    std::string calendar;
    const SyncCounts& c = r.calendar;
    add(calendar, c.sent, "sent");
    add(calendar, c.received, "received");
    add(calendar, c.removedHere, "removed here");
    add(calendar, c.removedThere, "removed there");
    add(calendar, c.leftAlone, "left alone");
    std::string contacts;
    const ContactCounts& k = r.contacts;
    add(contacts, k.added, "added");
    add(contacts, k.changed, "changed");
    add(contacts, k.removed, "removed");
    add(contacts, k.skipped, k.skipped == 1 ? "card skipped" : "cards skipped");
    if (!calendar.empty()) line += ": " + calendar;
    // When the calendar has nothing to tell, the contacts take the first colon: 3 added alone
    // gives "Synchronized: contacts: 3 added."
    if (!contacts.empty()) line += (calendar.empty() ? ": contacts: " : "; contacts: ") + contacts;
    return line + ".";
}

}  // namespace calsync
