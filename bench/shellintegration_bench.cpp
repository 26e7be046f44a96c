#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/window/shellintegration.h"

namespace {

const ShellDocType kType{"Yorvel", "Yorvel32.Document", "Events Document", ".EVT"};

// The registration of an ordinary start, everything already in place: what every start pays.
// The installed MIME folders are the machine's own, so their globs files are read as at a real
// start.
void BM_RegistrationUnchanged(benchmark::State& state) {
    char pattern[] = "/tmp/yorvel-bench-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    ShellPlaces places;
    places.dataHome = home / "data";
    places.dataDirs = {"/usr/local/share", "/usr/share"};
    places.templatesDir = home;
    int launches = 0;
    const ShellLauncher count = [&](const std::string&, const std::vector<std::string>&) { ++launches; };
    RegisterShellFileType(places, "/usr/bin/yorvel32", kType, true, count);
    for (auto _ : state)
        RegisterShellFileType(places, "/usr/bin/yorvel32", kType, true, count);
    state.counters["launches"] = launches;  // 2: only the first registration refreshed
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_RegistrationUnchanged)->Unit(benchmark::kMicrosecond);

// The first start's registration, into an empty data home: every file written, the icons too.
void BM_RegistrationFirst(benchmark::State& state) {
    char pattern[] = "/tmp/yorvel-bench-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    ShellPlaces places;
    places.dataDirs = {"/usr/local/share", "/usr/share"};
    places.templatesDir = home;
    const ShellLauncher none = [](const std::string&, const std::vector<std::string>&) {};
    int n = 0;
    for (auto _ : state) {
        places.dataHome = home / std::to_string(n++);
        RegisterShellFileType(places, "/usr/bin/yorvel32", kType, true, none);
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_RegistrationFirst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
