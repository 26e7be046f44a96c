#pragma once

#include <string>

// The texts of the desktop registration: the desktop entry, the shared-mime-info package, the
// names they share and the empty document of the New menu. Built from the document type alone,
// so the packaged copies and the registered ones are the same text.

// The fields of the template's document string that the desktop sees, and the program's title.
struct ShellDocType {
    std::string appName;          // "Yorvel": the desktop entry's name
    std::string regFileTypeId;    // "Yorvel32.Document"; empty registers nothing
    std::string regFileTypeName;  // "Events Document"; the id stands in when empty
    std::string filterExt;        // ".EVT"
};

// Names derived from the type id "Yorvel32.Document": the MIME type
// "application/x-yorvel32-document" and the file id "yorvel32" shared by the MIME package,
// the desktop entry and the icons, the same as the installed ones.
std::string ShellMimeType(const ShellDocType& type);
std::string ShellFileId(const ShellDocType& type);

// The texts of the two files; execProgram is the Exec value's first word as it stands.
std::string DesktopEntryText(const ShellDocType& type, const std::string& execProgram);
std::string MimePackageText(const ShellDocType& type, bool withGlob);

// The extension as a glob pattern ("*.evt") and the New menu's file ("Events Document.evt").
std::string ShellGlobPattern(const ShellDocType& type);
std::string ShellTemplateName(const ShellDocType& type);

// An entry this program wrote: its own text around the Exec program of whichever path.
bool IsOwnDesktopEntry(const ShellDocType& type, const std::string& text);

// An event file without events. A file of length 0 would do for the program, but file
// managers that sniff content (GIO's) call every empty file plain text, which would open the
// new document in a text editor; the header gives it our type by its magic as well.
std::string EmptyEventFileBytes();
