// The layering check, run on small trees with one include each. The CTest test "layering"
// runs it on this tree.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/testenv.h"

namespace {
// The status is what pclose returns, a wait status and not the plain exit code: on Linux an exit
// with 1 reads as 256. The tests therefore only compare it with 0.
struct CheckRun {
    int status;
    std::string output;
};

// Runs the script under bash with root as its one argument. The single quotes keep a path with
// spaces in one piece, and 2>&1 sends the error stream into the same pipe, so a message is found
// whichever stream carries it.
CheckRun CheckLayers(const std::string& root) {
    const std::string command = "bash '" YORVEL_SOURCE_DIR "/scripts/check_layers.sh' '" + root + "' 2>&1";
    // Starting at -1 makes a popen that fails differ from a passing check.
    CheckRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    // A line longer than 511 characters arrives in several pieces, which the appending joins
    // again. Reading to the end of the output before pclose lets the script finish writing first.
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    run.status = pclose(pipe);
    return run;
}

// A tree with a header in every layer, each including what it may, and one file more.
class LayerTree {
public:
    // Some included headers are never written, platform/core/file.h for one, and the tree must
    // still pass. The includes are there as text to be judged by their paths, not to be compiled.
    LayerTree() {
        Add("platform/core/archive.h", "#include <string>\n#include \"platform/core/file.h\"\n");
        Add("model/datecode.h", "#include \"platform/core/archive.h\"\n#include \"gtest/gtest.h\"\n");
        Add("resources/resource.h", "#include \"platform/core/fwids.h\"\n");
        Add("platform/qt/winapp.h", "#include <QWidget>\n#include \"platform/core/profile.h\"\n");
        Add("document/eventsdoc.h",
            "#include \"model/eventlist.h\"\n#include \"resources/resource.h\"\n"
            "#include \"platform/qt/document.h\"\n#include \"platform/core/archive.h\"\n");
        Add("ui/eventsview.h", "#include \"document/eventsdoc.h\"\n#include \"platform/qt/framewnd.h\"\n");
        Add("app/terminal/listing.cpp", "#include \"interchange/interchange.h\"\n"
                                        "#include \"app/terminal/listing.h\"\n#include <string>\n");
        Add("app/window/eventsapp.cpp", "#include \"ui/mainframe.h\"\n#include \"document/eventsdoc.h\"\n"
                                        "#include \"app/terminal/atlogin.h\"\n#include <QApplication>\n");
        // The notification side may use Qt and the terminal side, while a Qt header in
        // app/terminal is one of the wrong cases below.
        Add("app/notify/notifymain.cpp", "#include \"app/terminal/notifymodule.h\"\n#include <QDBusMessage>\n");
        Add("tests/model/datecode_test.cpp", "#include \"app/window/eventsapp.h\"\n");  // tests may use anything
    }
    // The path is relative to the tree's root, and its folders are made first because a file
    // cannot be written into a missing one.
    void Add(const std::string& path, const std::string& text) {
        const std::filesystem::path file = std::filesystem::path(dir.path()) / path;
        std::filesystem::create_directories(file.parent_path());
        WriteFileText(file.string(), text);
    }
    const std::string& root() const { return dir.path(); }

private:
    // Holds the folder that root() refers to, so a tree has to outlive the check run on it.
    ScopedTempDir dir;
};

// This guards the test below as well: if the base tree failed by itself, a failure there would say
// nothing about the added include.
TEST(CheckLayers, ATreeThatKeepsTheLayersPasses) {
    LayerTree tree;
    const CheckRun run = CheckLayers(tree.root());
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CheckLayers, EachWrongIncludeFailsNamingItsPlace) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
    };
    // Each row adds one wrong include. Apart from the notification row, which names a file the
    // base tree already has, the rows name new files. The later rows vary the spelling of the
    // directive: a path with .., angle brackets, and spaces around the #.
    const Case cases[] = {
        {"platform/core up to model", "platform/core/file.cpp", "#include \"model/datecode.h\"\n"},
        {"platform/core sideways to platform/qt", "platform/core/file.cpp", "#include \"platform/qt/winapp.h\"\n"},
        {"a Qt header in platform/core", "platform/core/file.cpp", "#include <QtCore/QString>\n"},
        {"model to platform/qt", "model/eventlist.h", "#pragma once\n#include \"platform/qt/winapp.h\"\n"},
        {"a Qt header in model", "model/eventlist.cpp", "#include <QString>\n"},
        {"model to resources", "model/eventlist.cpp", "#include \"resources/resource.h\"\n"},
        {"resources to platform/qt", "resources/menus.cpp", "#include \"platform/qt/framewnd.h\"\n"},
        {"resources to model", "resources/menus.cpp", "#include \"model/datecode.h\"\n"},
        {"platform/qt to model", "platform/qt/document.cpp", "#include \"model/eventlist.h\"\n"},
        {"platform/qt to resources", "platform/qt/framewnd.cpp", "#include \"resources/resource.h\"\n"},
        {"document to ui", "document/eventsdoc.cpp", "#include \"ui/eventsview.h\"\n"},
        {"document to app", "document/eventsdoc.cpp", "#include \"app/window/eventsapp.h\"\n"},
        {"ui to app", "ui/mainframe.cpp", "#include \"app/window/eventsapp.h\"\n"},
        {"a Qt header in the terminal side", "app/terminal/main.cpp", "#include <QCoreApplication>\n"},
        {"the terminal side to the window", "app/terminal/main.cpp", "#include \"app/window/eventsapp.h\"\n"},
        {"the terminal side to the widgets", "app/terminal/main.cpp", "#include \"platform/qt/winapp.h\"\n"},
        {"the notification to the window", "app/notify/notifymain.cpp", "#include \"app/window/eventsapp.h\"\n"},
        {"app's own folder, no side", "app/terminal/main.cpp", "#include \"app/eventsapp.h\"\n"},
        {"a layer to tests", "app/terminal/main.cpp", "#include \"tests/support/testenv.h\"\n"},
        {"climbing out with ..", "model/upcoming.cpp", "#include \"../platform/qt/winapp.h\"\n"},
        {"angle brackets", "model/upcoming.cpp", "#include <platform/qt/winapp.h>\n"},
        {"spaces in the directive", "model/upcoming.cpp", "  #  include   \"platform/qt/winapp.h\"\n"},
        {"a header", "platform/core/profile.h", "#pragma once\n\n#include \"document/eventsdoc.h\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each row keeps one row's wrong include out of the next row's count.
        LayerTree tree;
        tree.Add(c.file, c.text);
        const CheckRun run = CheckLayers(tree.root());
        // A script that could not run would also give a nonzero status, so the two output checks
        // below are needed to show that the include itself was reported.
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string(c.file) + ":"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("1 include(s)"), std::string::npos) << run.output;
    }
}
}  // namespace
