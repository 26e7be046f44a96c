/*
 * Fetches strings by id through a registered loader, fills "%1" and "%2" placeholders, and cuts
 * single fields out of separated text. The loader is one shared pointer, so lookups before
 * AfxSetStringLoader runs find nothing. Both format functions share one left-to-right scan.
 */
#include "platform/core/afxstring.h"

namespace {
// Constant-initialised, so the static application object may register before main.
AfxStringLoader g_loader = nullptr;

std::string ReplaceAll(std::string_view format, std::string_view key, std::string_view arg,
                       std::string_view key2 = {}, std::string_view arg2 = {}) {
    std::string out;
    out.reserve(format.size() + arg.size());
    std::size_t i = 0;
    while (i < format.size()) {
        // key must not be empty, since an empty match would never advance i. "%10" matches as "%1"
        // followed by a plain 0.
        if (format.compare(i, key.size(), key) == 0) {
            out += arg;
            i += key.size();
        } else if (!key2.empty() && format.compare(i, key2.size(), key2) == 0) {
            out += arg2;
            i += key2.size();
        } else {
            out += format[i++];
        }
    }
    return out;
}
}  // namespace

void AfxSetStringLoader(AfxStringLoader loader) { g_loader = loader; }

bool AfxLoadString(unsigned id, std::string& str) {
    str.clear();
    const char* text = g_loader ? g_loader(id) : nullptr;
    if (!text)
        return false;
    str = text;
    return true;
}

std::string AfxLoadString(unsigned id) {
    std::string str;
    // The result is dropped, so an unknown id reads the same as an empty string.
    AfxLoadString(id, str);
    return str;
}

std::string AfxFormatString1(std::string_view format, std::string_view arg) {
    return ReplaceAll(format, "%1", arg);
}

std::string AfxFormatString2(std::string_view format, std::string_view arg1, std::string_view arg2) {
    // One pass, so a "%2" inside arg1 is left alone.
    return ReplaceAll(format, "%1", arg1, "%2", arg2);
}

bool AfxExtractSubString(std::string& field, std::string_view text, int nIndex, char sep) {
    field.clear();
    if (nIndex < 0)
        return false;
    std::size_t start = 0;
    // With "a\nb\nc" and nIndex 2, start moves 0, 2, 4.
    for (int i = 0; i < nIndex; ++i) {
        const std::size_t next = text.find(sep, start);
        if (next == std::string_view::npos)
            return false;
        start = next + 1;
    }
    // After a trailing separator start equals text.size(), which substr accepts: field 1 of "a\n"
    // is empty yet found.
    const std::size_t end = text.find(sep, start);
    field = std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    return true;
}
