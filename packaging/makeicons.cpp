// Writes the program's icons as PNG for installing: makeicons OUTDIR makes
// OUTDIR/<size>x<size>/apps/yorvel32.png for the sizes the icon theme asks for.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/window/shellintegration.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: makeicons OUTDIR\n";
        return 2;
    }
    for (int size : {16, 32, 48}) {
        const auto png = ShellIconPng(size);
        const std::string edge = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (edge + "x" + edge) / "apps";
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "yorvel32.png", std::ios::binary);
        if (!png || !out.write(png->data(), static_cast<std::streamsize>(png->size()))) {
            std::cerr << "makeicons: cannot make the " << edge << " pixel icon\n";
            return 1;
        }
    }
    return 0;
}
