#include "platform/core/archive.h"
