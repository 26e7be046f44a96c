#pragma once

#include <string_view>

#include "interchange/interchange.h"

// The two readers behind ReadContactsOrCalendar; each adds to result.
namespace interchange {

void ReadVCards(std::string_view bytes, ImportResult& result);
void ReadICalendar(std::string_view bytes, DateCode today, ImportResult& result);

}  // namespace interchange
