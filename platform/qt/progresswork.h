#pragma once

#include <cstddef>
#include <functional>
#include <string>

// What long work calls now and then: the part done of the whole; false once it should stop.
using AfxProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Runs work on a thread of its own while the window waits for it without freezing: it keeps
// painting but takes no input, command, drop or shell request (AfxIsModal), shows the wait
// cursor, and once the work runs past a second (as QProgressDialog judges it, from the
// progress reported) shows a progress dialog under title with label, whose Cancel asks the
// work to stop. The end of the session asks the same. work must touch nothing the window's
// thread uses. Returns once the work has ended: true when nobody asked it to stop, false when
// someone did (its results are then to be thrown away). An exception from work is thrown
// here, on the window's thread.
bool AfxRunWithProgress(const std::string& title, const std::string& label,
                        const std::function<void(const AfxProgress&)>& work);

// For tests: run on the work's thread before each work, with the same progress, so that a
// test can hold the work until it is cancelled. Empty for none.
void AfxSetProgressWorkPreludeForTesting(std::function<void(const AfxProgress&)> prelude);
