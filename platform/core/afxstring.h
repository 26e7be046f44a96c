#pragma once

#include <string>
#include <string_view>

// The program's string table, reached through a loader the application registers, so the
// framework does not depend on resources/. The loader returns null for an id it does not have.
using AfxStringLoader = const char* (*)(unsigned id);
void AfxSetStringLoader(AfxStringLoader loader);

// The string with that id; false (and str left empty) when there is none.
bool AfxLoadString(unsigned id, std::string& str);
std::string AfxLoadString(unsigned id);

// Every "%1" in format replaced by arg; the one place messages get their argument.
std::string AfxFormatString1(std::string_view format, std::string_view arg);
std::string AfxFormatString2(std::string_view format, std::string_view arg1, std::string_view arg2);

// Field nIndex of text split at sep ("a\nb\nc"); false when there are fewer fields.
bool AfxExtractSubString(std::string& field, std::string_view text, int nIndex, char sep = '\n');
