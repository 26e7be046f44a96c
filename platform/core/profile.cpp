#include "platform/core/profile.h"
