#pragma once

#include <QKeySequence>

#include "platform/core/resdata.h"

// The key of an accelerator-table entry as Qt names it; empty for a key this platform has no
// name for, and for an entry that is not a virtual-key accelerator.
QKeySequence AfxAccelKeySequence(const AccelEntry& entry);
