// Stands in for the window module: writes the arguments it was given, one a line, to the
// file named by FAKE_MODULE_RECORD, and returns 42.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int YorvelWindowMain(int argc, char** argv) {
    const char* path = std::getenv("FAKE_MODULE_RECORD");
    if (FILE* f = path ? std::fopen(path, "w") : nullptr) {
        for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
    }
    return argv[argc] == nullptr ? 42 : 1;
}
