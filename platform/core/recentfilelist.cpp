#include "platform/core/recentfilelist.h"
