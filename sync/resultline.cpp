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

std::string ResultLine(const SyncCounts& c) {
    if (c == SyncCounts{}) return "Nothing to do.";
    const auto n = [](std::size_t v) { return std::to_string(v); };
    return "Sent " + n(c.sent) + ", received " + n(c.received) + ", removed " + n(c.removedHere) + " here and " +
           n(c.removedThere) + " there, " + n(c.leftAlone) + " left alone.";
}

namespace {

// Reads a number at the front of text and the literal after it; false when either is not there.
bool Take(std::string_view& text, std::size_t& value, std::string_view after) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.starts_with(after)) return false;
    text.remove_prefix(after.size());
    return true;
}

}  // namespace

std::optional<SyncCounts> ParseResultLine(std::string_view line) {
    if (line == ResultLine({})) return SyncCounts{};
    constexpr std::string_view kHead = "Sent ";
    if (!line.starts_with(kHead)) return std::nullopt;
    line.remove_prefix(kHead.size());
    SyncCounts c;
    if (!Take(line, c.sent, ", received ") || !Take(line, c.received, ", removed ") ||
        !Take(line, c.removedHere, " here and ") || !Take(line, c.removedThere, " there, ") ||
        !Take(line, c.leftAlone, " left alone.") || !line.empty())
        return std::nullopt;
    return c;
}

std::string StatusLine(const SyncCounts& c) {
    std::string parts;
    const auto add = [&](std::size_t v, const char* what) {
        if (v == 0) return;
        parts += (parts.empty() ? ": " : ", ") + std::to_string(v) + " " + what;
    };
    add(c.sent, "sent");
    add(c.received, "received");
    add(c.removedHere, "removed here");
    add(c.removedThere, "removed there");
    add(c.leftAlone, "left alone");
    return "Synchronized" + parts + ".";
}

}  // namespace calsync
