#include "platform/core/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

int AfxFullPathOrError(const std::string& name, std::string& full) {
    full.clear();
    std::string s = name;
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    if (s.empty())
        return ENOENT;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(s, ec).string();
    if (ec)
        return ec.value() ? ec.value() : ENOENT;
    // Only "." and repeated slashes are dropped. "name/.." stays: where it leads depends on
    // whether name is a link, which the file system knows and the text does not.
    std::size_t i = 0;
    while (i < absolute.size()) {
        while (i < absolute.size() && absolute[i] == '/')
            ++i;
        const std::size_t start = i;
        while (i < absolute.size() && absolute[i] != '/')
            ++i;
        const std::string_view part(absolute.data() + start, i - start);
        if (!part.empty() && part != ".")
            (full += '/') += part;
    }
    // A trailing "/" or "/." asks for a folder; keep that meaning.
    if (full.empty() || absolute.back() == '/' || absolute.ends_with("/."))
        full += '/';
    return 0;
}

std::string AfxFullPath(const std::string& name) {
    std::string full;
    AfxFullPathOrError(name, full);
    return full;
}

bool AfxComparePath(const std::string& a, const std::string& b) {
    // A trailing slash only asks for a folder; it names the same place.
    const auto full = [](const std::string& name) {
        std::string f = AfxFullPath(name);
        if (f.size() > 1 && f.back() == '/')
            f.pop_back();
        return f;
    };
    const std::string fa = full(a);
    const std::string fb = full(b);
    if (fa.empty() || fb.empty())
        return fa == fb;
    struct stat sa {}, sb {};
    if (::stat(fa.c_str(), &sa) == 0 && ::stat(fb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Where a name does not exist, the real place of the part that does decides.
    std::error_code ea, eb;
    const auto ra = std::filesystem::weakly_canonical(fa, ea);
    const auto rb = std::filesystem::weakly_canonical(fb, eb);
    return !ea && !eb ? ra == rb : fa == fb;
}

int AfxResolveSaveTarget(const std::string& fullPath, std::string& target) {
    namespace fs = std::filesystem;
    std::string path = fullPath;
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path p(path);
        const fs::path name = p.filename();
        if (name.empty() || name == "." || name == "..")
            return EISDIR;
        // The folder as the kernel reaches it: every link and ".." resolved in order.
        std::error_code ec;
        const fs::path folder = fs::canonical(p.parent_path(), ec);
        if (ec)
            return ec.value();
        const std::string candidate = (folder / name).string();
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = candidate;
            return 0;
        }
        // A link, dangling or not: the save writes where it points, as open(O_CREAT) would.
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(candidate.c_str(), buf.data(), buf.size() - 1);
        if (n < 0)
            return errno;
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        path = !link.empty() && link[0] == '/' ? link : (folder / link).string();
    }
    return ELOOP;
}

std::string AfxGetFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


bool AfxMakePrivateFolders(const std::string& dir) {
    std::size_t pos = 1;
    while (pos <= dir.size()) {
        const auto slash = dir.find('/', pos);
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AfxExecutablePath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}
