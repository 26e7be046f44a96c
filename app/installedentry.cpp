/*
 * Tells whether the desktop entry picked for a file id starts a given executable. The entry's text
 * yields its Exec value, that value is reduced to a program name or path, the name is resolved to
 * a file, and the file is compared with the executable. Each step hands on an empty optional when
 * it finds nothing, which ends the chain as a plain no.
 */
#include "app/installedentry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/core/asciitext.h"
#include "platform/core/file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntryFile = 1024 * 1024;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && AfxIsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && AfxIsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The executable a launcher starts for program: a path as it stands, a bare name from PATH.
std::optional<fs::path> ProgramFile(const std::string& program) {
    // Existence is not checked here: for a path to a missing file the stat in SameFile fails and
    // the answer becomes no.
    if (program.find('/') != std::string::npos)
        return fs::path(program);
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty element, as in "/bin::/usr/bin", stands for the current folder.
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
            return candidate;
    }
    return std::nullopt;
}

// Device and inode are compared after links are followed, so a symlink or hard link to the
// executable counts as the same file.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& key) {
    std::string_view rest = text;
    bool inMainGroup = false;
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        // A last line without a newline leaves size() + 1 one past the rest, hence the min.
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        line = Trimmed(line);
        if (!line.empty() && line.front() == '[') {
            // Any other group header switches matching off, so an Exec under an action's group is
            // not taken for the main one.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t eq = line.find('=');
        // The match is exact and the first one wins: neither "Exec[de]" nor "#Exec" passes for
        // "Exec".
        if (inMainGroup && eq != std::string_view::npos && Trimmed(line.substr(0, eq)) == key)
            return std::string(Trimmed(line.substr(eq + 1)));
    }
    return std::nullopt;
}

std::optional<std::string> DesktopExecProgramPath(const std::string& execValue) {
    // The string escapes of every value come off first, then the quoting of the Exec rules.
    std::string value;
    for (std::size_t i = 0; i < execValue.size(); ++i) {
        char c = execValue[i];
        if (c == '\\' && i + 1 < execValue.size()) {
            const char next = execValue[++i];
            c = next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
            // Example: \\$ in the file becomes \$ here, and the quoted branch below then reduces
            // it to $.
            if (next != 's' && next != 'n' && next != 't' && next != 'r' && next != '\\')
                value += '\\';  // not a string escape: the quoting's, kept for below
        }
        value += c;
    }
    std::string program;
    std::size_t i = 0;
    if (!value.empty() && value[0] == '"') {
        for (i = 1; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            program += value[i];
        }
        // The loop ran off the end without meeting a closing quote.
        if (i >= value.size())
            return std::nullopt;
    } else {
        program = value.substr(0, value.find(' '));
    }
    // "100%%" becomes "100%"; a lone percent sign stays as it is.
    std::string unpercented;
    for (std::size_t j = 0; j < program.size(); ++j) {
        if (program[j] == '%' && j + 1 < program.size() && program[j + 1] == '%')
            ++j;
        unpercented += program[j];
    }
    if (unpercented.empty())
        return std::nullopt;
    return unpercented;
}

bool InstalledEntryRunsProgram(const std::vector<fs::path>& dataDirs, const std::string& fileId,
                               const std::string& exePath) {
    for (const fs::path& dir : dataDirs) {
        std::string text;
        // The first entry of that id found is the one the desktop uses; later ones are shadowed.
        if (!AfxReadRegularFile((dir / "applications" / (fileId + ".desktop")).string(), text, kMaxEntryFile))
            continue;
        const std::optional<std::string> exec = DesktopEntryValue(text, "Exec");
        const std::optional<std::string> program = exec ? DesktopExecProgramPath(*exec) : std::nullopt;
        const std::optional<fs::path> file = program ? ProgramFile(*program) : std::nullopt;
        return file && SameFile(*file, exePath);
    }
    return false;
}
