#pragma once

#include <optional>
#include <string>
#include <vector>
#include <cstdint>
#include <ctime>

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Sets (or, with nullopt, unsets) an environment variable and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// The current folder changed to another and, by Leave() or at the latest on the way out, back.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::string& dir);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

    // True when the old folder was known and the new one became current.
    bool entered() const { return m_entered; }
    // Goes back to the old folder now; true when it did (or there was nothing to undo).
    bool Leave();

private:
    std::optional<std::string> m_old;
    bool m_entered = false;
};

// A UTC time as seconds since the epoch.
std::time_t UtcTime(int year, int month, int day, int hour, int minute = 0, int second = 0);

// TZ set (or unset) and tzset() called, both on the way in and on the way out, so the C
// library's local time follows at once.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(std::optional<std::string> tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> m_env;
};

// HOME and the XDG folders pointed into a fresh temporary folder (runtime folder 0700; the
// state folder is left for the program to make).
class ScopedUserHome {
public:
    ScopedUserHome();
    const std::string& home() const { return m_dir.path(); }
    std::string configDir() const { return m_dir.path() + "/.config"; }
    std::string dataDir() const { return m_dir.path() + "/.local/share"; }
    std::string runtimeDir() const { return m_dir.path() + "/runtime"; }
    std::string stateDir() const { return m_dir.path() + "/.local/state"; }

private:
    ScopedTempDir m_dir;
    ScopedEnv m_home, m_config, m_data, m_runtime, m_state;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
// A fixture from tests/data.
std::string TestDataPath(const std::string& name);
