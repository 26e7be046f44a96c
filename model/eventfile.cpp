#include "model/eventfile.h"
