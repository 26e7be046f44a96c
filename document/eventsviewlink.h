#pragma once

struct EventEntry;

// What the document and its commands need of the events view, which lives in the layer
// above. The view implements it, stores itself in g_pEventsView in its constructor and
// clears it in its destructor. A view without a document (while the frame is being torn
// down) shows no rows.
class CEventsViewLink {
public:
    // Rebuilds every row from the document's event list and the settings.
    virtual void RefreshList() = 0;
    // The record of the selected row, or null when no row is selected.
    virtual EventEntry* GetSelectedEvent() = 0;

protected:
    ~CEventsViewLink() = default;
};

// The one events view, or null while there is none.
extern CEventsViewLink* g_pEventsView;

// The view's rows rebuilt, when there is a view.
void RefreshEventsView();
// The view's selected record; null without a view or a selection.
EventEntry* SelectedEvent();
