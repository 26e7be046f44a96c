#include "platform/core/commandline.h"
