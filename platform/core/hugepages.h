#pragma once

#include <cstddef>

// Asks the kernel to back the 2 MiB-aligned inside of a large buffer with huge pages, before it
// is first written. A listing in list order of a file not saved in that order reaches all over
// its records and texts; with 4 KiB pages each row missed the address cache as well (--all of
// 10^6 such events: 0.56 s, with huge pages 0.32 s). Without huge pages it does nothing.
void AdviseHugePages(void* data, std::size_t size);
