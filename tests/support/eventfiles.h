#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "tests/support/testenv.h"

// Writes the list to path exactly as the program saves it.
inline void WriteEventFile(const std::string& path, CEventList& list) {
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes);
    SerializeEventFile(ar, list);
    ar.Close();
    WriteFileBytes(path, bytes);
}
