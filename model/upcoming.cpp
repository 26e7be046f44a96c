#include "model/upcoming.h"
