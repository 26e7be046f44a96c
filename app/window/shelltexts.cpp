/*
 * Composes in memory the strings that tie the document type to the desktop. The MIME type and the
 * file id are each derived in one place and put into both the desktop entry and the MIME package,
 * so the two files agree. IsOwnDesktopEntry rebuilds the entry and compares, so it follows
 * DesktopEntryText by itself; an entry in any other wording does not count as own.
 */
#include "app/window/shelltexts.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/terminal/desktopentry.h"
#include "app/terminal/notifytext.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/asciitext.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = AfxAsciiLower(c);
    return text;
}

}  // namespace

std::string ShellMimeType(const ShellDocType& type) {
    std::string name = Lower(type.regFileTypeId);
    std::replace(name.begin(), name.end(), '.', '-');
    return "application/x-" + name;
}

std::string ShellFileId(const ShellDocType& type) {
    // Without a dot find returns npos, and substr then keeps the whole id.
    return Lower(type.regFileTypeId.substr(0, type.regFileTypeId.find('.')));
}

std::string DesktopEntryText(const ShellDocType& type, const std::string& execProgram) {
    const std::string& name = type.appName.empty() ? type.regFileTypeId : type.appName;
    // execProgram goes in unescaped, so the caller must pass it already quoted for an Exec line.
    // The "--" is the usual mark that no options follow, for file names beginning with a dash.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + DesktopStringEscaped(name) + "\n"
           "GenericName=Reminder\n"
           "Comment=Birthdays, anniversaries, alarms and annual events\n"
           "Icon=" + ShellFileId(type) + "\n"
           "Exec=" + execProgram + " -- %f\n"
           "Terminal=false\n"
           "MimeType=" + ShellMimeType(type) + ";\n"
           "Categories=Office;Calendar;\n";
}

std::string MimePackageText(const ShellDocType& type, bool withGlob) {
    const std::string& comment = type.regFileTypeName.empty() ? type.regFileTypeId : type.regFileTypeName;
    // The event file opens with its header as an archive string (length 21, the text) and the
    // marker byte 26.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + EscapeMarkup(ShellMimeType(type)) + "\">\n"
        "    <comment>" + EscapeMarkup(comment) + "</comment>\n"
        "    <icon name=\"" + EscapeMarkup(ShellFileId(type)) + "\"/>\n"
        "    <magic priority=\"60\">\n"
        "      <match type=\"string\" offset=\"0\" value=\"\\x15Yorvel for Win95 v2.0\\x1a\"/>\n"
        "    </magic>\n";
    // Without the glob the package describes the type by its magic alone.
    if (withGlob)
        text += "    <glob pattern=\"*" + EscapeMarkup(Lower(type.filterExt)) + "\"/>\n";
    text += "  </mime-type>\n</mime-info>\n";
    return text;
}

std::string ShellGlobPattern(const ShellDocType& type) { return "*" + Lower(type.filterExt); }

std::string ShellTemplateName(const ShellDocType& type) {
    const std::string& name = type.regFileTypeName.empty() ? type.regFileTypeId : type.regFileTypeName;
    return name + Lower(type.filterExt);
}

bool IsOwnDesktopEntry(const ShellDocType& type, const std::string& text) {
    // The NUL marks the program's place. The split is at the first one, so the type's fields must
    // hold none.
    const std::string form = DesktopEntryText(type, std::string(1, '\0'));
    const std::size_t at = form.find('\0');
    const std::string_view head = std::string_view(form).substr(0, at);
    const std::string_view tail = std::string_view(form).substr(at + 1);
    // The size must be strictly greater: it keeps head and tail from overlapping in a short text
    // and refuses an empty program. With 200 and 90 characters, a text of 290 fails and one of 291
    // leaves a program of one.
    if (text.size() <= head.size() + tail.size() || !std::string_view(text).starts_with(head) ||
        !std::string_view(text).ends_with(tail))
        return false;
    // A line break here means that further lines stand between head and tail, so the entry is not
    // ours alone.
    const std::string_view program = std::string_view(text).substr(head.size(), text.size() - head.size() - tail.size());
    return program.find('\n') == std::string_view::npos;
}

std::string EmptyEventFileBytes() {
    std::vector<std::uint8_t> bytes;
    CEventList list;
    CArchive ar(bytes);
    SerializeEventFile(ar, list);
    ar.Close();
    return std::string(bytes.begin(), bytes.end());
}
