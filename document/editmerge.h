#pragma once

#include <vector>

#include "model/eventlist.h"

// The events to save when the file changed on disk (by a sync) while the document was being
// edited: those on disk now, plus what the document gained since base, less what it lost since
// base. Events are told apart by type, date code and message, twins counted, as the sync
// itself tells them apart; an edit is a removal and an addition. base is the file as it was
// when the change on disk began.
std::vector<CEventList::NewEvent> MergeEdits(const CEventList& disk, const std::vector<CEventList::NewEvent>& base,
                                             const CEventList& current);
