#pragma once

#include <cstddef>

// The largest single allocation of this test program since the last reset.
void ResetLargestAllocation();
std::size_t LargestAllocation();
