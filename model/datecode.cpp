#include "model/datecode.h"
