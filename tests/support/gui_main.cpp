// Test entry point for the Qt areas: an offscreen QApplication, with a private runtime folder
// so Qt neither warns nor touches the user's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // gtest_discover_tests runs the binary outside CTest's environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = (std::filesystem::temp_directory_path() / ("yorvel-test-runtime-" + std::to_string(getuid()))).string();
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
