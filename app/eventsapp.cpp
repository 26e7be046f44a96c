#include "app/eventsapp.h"
