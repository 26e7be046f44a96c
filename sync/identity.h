#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/interchange.h"
#include "model/datecode.h"
#include "sync/syncstate.h"

// How an event of the file is named and carried on a calendar server. The event file has no
// place for an identity, so an event is known by the export's stable UID: its type, date code
// and message, and its count among identical twins. An edit is therefore a removal and an
// addition.
namespace calsync {

using interchange::EventRecord;

// The event as the calendar's reader will give it back from its object: the message as one
// line of UTF-8 without blanks at its ends, a type or date that the format cannot carry as the
// reader makes it. Two events are the same on the server when these are equal, whatever
// bytes the file keeps.
EventRecord AsReadBack(const EventRecord& event);
bool SameOnServer(const EventRecord& a, const EventRecord& b);

// The body of the server object for one event: a VCALENDAR holding one VEVENT whose UID is
// uid. stamp is the DTSTAMP ("YYYYMMDDTHHMMSSZ").
std::string ObjectBody(const EventRecord& event, const std::string& uid, const std::string& stamp);

// A server object read by the import's rules: the one event of the file it holds, or none
// when it is no such event (a timed event, a weekly rule, a to-do, several events, a passed
// alarm, bytes that are no calendar). Unlike an import, it takes an event with a time of day
// for none: a meeting set on a phone is not to come back as an alarm of the file.
std::optional<ServerEvent> ReadServerObject(std::string_view bytes, DateCode today);

// The UID of the first component of that name ("VEVENT", "VCARD") that has one, not of one
// nested in it; empty for none, or for one too long to keep.
std::string UidIn(std::string_view bytes, std::string_view component);

}  // namespace calsync
