/*
 * Holds the two shared pointers to the view and the settings; without a view, both helpers do
 * nothing.
 */
#include "document/eventsettings.h"
#include "document/eventsviewlink.h"

CEventsViewLink* g_pEventsView = nullptr;
CEventSettings* g_pEventSettings = nullptr;

void RefreshEventsView() {
    if (g_pEventsView)
        g_pEventsView->RefreshList();
}

EventEntry* SelectedEvent() { return g_pEventsView ? g_pEventsView->GetSelectedEvent() : nullptr; }
