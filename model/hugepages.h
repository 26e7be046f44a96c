#pragma once

#include <cstddef>

// Large buffers filled once from start to end (a file's records, a listing's rows) spend much
// of their time in page faults, one per 4 KiB. Advising huge pages turns that into one fault
// per 2 MiB where the system's transparent huge pages allow it ("madvise" or "always").
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Advises huge pages for the 2 MiB pages wholly inside [data, data + size). Only advice: it
// changes no contents and does nothing where huge pages are off or the range holds none.
void AdviseHugePages(void* data, std::size_t size);
