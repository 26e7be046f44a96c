#include "document/eventsettings.h"
#include "document/eventsviewlink.h"

CEventsViewLink* g_pEventsView = nullptr;
CEventSettings* g_pEventSettings = nullptr;
