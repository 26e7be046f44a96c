// The entry point of the window module (yorvel32-window.so), which the executable loads when
// it opens a window. The application object lives here, with everything that needs Qt.
#include "app/window/eventsapp.h"
#include "app/window/startupbench.h"

// Built when the module is loaded, before the entry point runs; the QApplication is made
// inside the run.
CEventsApp theApp;

extern "C" __attribute__((visibility("default"))) int YorvelWindowMain(int argc, char** argv) {
    // Qt keeps a reference to argc for the whole run.
    static int s_argc;
    s_argc = argc;
    // The executable has a C++ runtime of its own: nothing but the exit status goes back.
    try {
        if (const int bareWindow = TakeStartupBenchmarkOptions(s_argc, argv); bareWindow >= 0)
            return bareWindow;
        return AfxWinMain(s_argc, argv, true);
    } catch (...) {
        return 1;
    }
}
