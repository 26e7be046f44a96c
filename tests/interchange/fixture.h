/*
 * Lets Google Test compare and print EventRecord values, and reads the interchange tests' data
 * files as raw bytes.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include "interchange/interchange.h"

namespace interchange {

// This and PrintTo sit in the record's own namespace, where Google Test's templates find them by
// argument-dependent lookup.
inline bool operator==(const EventRecord& a, const EventRecord& b) {
    return std::tie(a.type, a.dateCode, a.message) == std::tie(b.type, b.dateCode, b.message);
}

inline void PrintTo(const EventRecord& e, std::ostream* os) {
    *os << "{" << e.type << ", " << e.dateCode << ", \"" << e.message << "\"}";
}

}  // namespace interchange

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(YORVEL_INTERCHANGE_DATA) + "/" + name, std::ios::binary);
    // A file that cannot be opened fails the test, but the function still returns, with an empty
    // string.
    EXPECT_TRUE(in) << name;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
