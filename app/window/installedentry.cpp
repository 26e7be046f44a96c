#include "app/window/installedentry.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "app/terminal/desktopentry.h"
#include "platform/core/file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntryFile = 1024 * 1024;

// The executable a launcher starts for program: a path as it stands, a bare name from PATH.
std::optional<fs::path> ProgramFile(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return fs::path(program);
    const char* env = std::getenv("PATH");
    std::stringstream dirs(env ? env : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
            return candidate;
    }
    return std::nullopt;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

std::optional<std::string> DesktopExecProgramPath(std::string_view exec) {
    // An opening quote without its closing one leaves no program a launcher could run.
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (quoted && exec[i] == '\\')
            ++i;
        else if (exec[i] == '"')
            quoted = !quoted;
    }
    if (quoted)
        return std::nullopt;
    std::vector<std::string> args = DesktopExecArguments(exec);
    if (args.empty() || args.front().empty())
        return std::nullopt;
    return std::move(args.front());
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
