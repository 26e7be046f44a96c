#include "app/listing.h"
