/*
 * Gives tests scoped changes to process-wide state and plain file helpers. Each guard records the
 * old state in its constructor and puts it back in its destructor, so guards nest and undo in
 * reverse order. ScopedTimeZone and ScopedUserHome are built from ScopedEnv, the latter on top of
 * a ScopedTempDir. The text helpers go through the byte helpers, which throw when a file cannot be
 * read or written.
 */
#include "tests/support/testenv.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

ScopedTempDir::ScopedTempDir() {
    // mkdtemp replaces the six X in place, so the pattern is a mutable string and holds the real
    // name afterwards.
    std::string pattern = (fs::temp_directory_path() / "yorvel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScopedTempDir::~ScopedTempDir() {
    // Errors go to ec because a destructor must not throw.
    std::error_code ec;
    // Tests may leave read-only entries behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    // The old value is copied before setenv can invalidate the pointer. A variable that was unset
    // leaves m_old empty, so the destructor unsets it again instead of setting it to "".
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    if (value) setenv(m_name.c_str(), value->c_str(), 1);
    else unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (m_old) setenv(m_name.c_str(), m_old->c_str(), 1);
    else unsetenv(m_name.c_str());
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
    std::error_code ec;
    const fs::path old = fs::current_path(ec);
    if (ec) return;
    m_old = old.string();
    m_entered = ::chdir(dir.c_str()) == 0;
}

ScopedCurrentDir::~ScopedCurrentDir() { Leave(); }

bool ScopedCurrentDir::Leave() {
    if (!m_entered) return true;
    // Cleared before the chdir, so a later call, the destructor's included, does nothing.
    m_entered = false;
    return ::chdir(m_old->c_str()) == 0;
}

ScopedTimeZone::ScopedTimeZone(std::optional<std::string> tz) {
    m_env.emplace("TZ", std::move(tz));
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // TZ must be back before tzset() reads it.
    m_env.reset();
    tzset();
}

// m_dir is declared first, so its path exists before the variables use it, and the folder goes
// only after they are restored.
ScopedUserHome::ScopedUserHome()
    : m_home("HOME", m_dir.path()),
      m_config("XDG_CONFIG_HOME", m_dir.path() + "/.config"),
      m_data("XDG_DATA_HOME", m_dir.path() + "/.local/share"),
      m_runtime("XDG_RUNTIME_DIR", m_dir.path() + "/runtime"),
      m_state("XDG_STATE_HOME", m_dir.path() + "/.local/state") {
    fs::create_directories(configDir());
    fs::create_directories(dataDir());
    fs::create_directories(runtimeDir());
    // The mode from create_directories depends on the umask; this one is exact.
    chmod(runtimeDir().c_str(), 0700);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's fail state, so this check covers it too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileText(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, {text.begin(), text.end()});
}

std::string TestDataPath(const std::string& name) {
#ifdef YORVEL_TEST_DATA
    return std::string(YORVEL_TEST_DATA) + "/" + name;
#else
    return "tests/data/" + name;
#endif
}

std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says; June 2026 arrives as tm_year 126 and tm_mon
    // 5.
    return ::timegm(&t);
}
