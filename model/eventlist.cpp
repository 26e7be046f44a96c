#include "model/eventlist.h"
