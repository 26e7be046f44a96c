#include "platform/core/fileerror.h"
