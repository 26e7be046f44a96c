#pragma once

// Hidden options for the start-up benchmark (bench/window_startup.sh). The first two end the process
// at once after a first paint, so a timing of the whole process is the time from its start
// to that paint:
//   --bench-startup      the program as usual, ended once the event list paints rows;
//   --bench-bare-window  a plain main window of the program's size instead, ended after its
//                        first paint: the floor that Qt itself sets;
//   --bench-close        the program as usual, its window closed once the rows are painted,
//                        the moment of that request printed to standard error as
//                        "close-request SECONDS" (CLOCK_MONOTONIC); the end is the program's own.
// Both are taken out of argv (argc shrinks). The result is the exit code for the bare window,
// or -1 when the program is to run (with the watch installed for --bench-startup).
int TakeStartupBenchmarkOptions(int& argc, char** argv);
