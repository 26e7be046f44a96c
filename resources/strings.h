#pragma once

#include <span>

// The string table. A command's string is its status-bar prompt, then "\n" and its tooltip.
struct StringResource {
    unsigned id;
    const char* text;
};

// Sorted by id.
std::span<const StringResource> StringTable();

// The text with that id, or null; registered with the framework as its string loader.
const char* LoadResourceString(unsigned id);
