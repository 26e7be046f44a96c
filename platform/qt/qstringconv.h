#pragma once

#include <string>
#include <string_view>

#include <QString>

// 8-bit texts (messages read from event files, paths, the string table) are kept as bytes and
// only converted where they meet a widget, by the stored-text rule: valid UTF-8 as it is,
// anything else as Windows-1252.
QString AfxToQString(std::string_view bytes);
// Text typed by the user is stored as UTF-8.
std::string AfxFromQString(const QString& text);

// File names as the file system spells them (the locale's encoding, UTF-8 on any current
// system), for the file dialogs.
QString AfxPathToQString(const std::string& path);
std::string AfxPathFromQString(const QString& path);
