#pragma once

// A property the target holds of every input: a broken one stops the run as a crash would,
// so libFuzzer keeps the input.
inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}
