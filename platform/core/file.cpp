#include "platform/core/file.h"
