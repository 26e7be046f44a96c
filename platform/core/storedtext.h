#pragma once

#include <string>
#include <string_view>

// Event texts are kept as the bytes read from the file. They are shown as UTF-8 where they
// are valid UTF-8 and otherwise taken as Windows-1252, the code page older files were
// written in.
std::string StoredTextToUtf8(std::string_view bytes);
