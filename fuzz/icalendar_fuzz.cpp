// Any bytes as a calendar, handed to the iCalendar reader whatever their first line says:
// the reader must end in a result, never a crash, undefined behaviour or a hang.
#include "fuzz/roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzcheck::ReadAndCheck(data, size, interchange::ImportResult::Kind::calendar,
                                   [](std::string_view bytes, interchange::ImportResult& result,
                                      interchange::ProgressReport& progress) {
                                       interchange::ReadICalendar(bytes, fuzzcheck::kToday, result, progress);
                                   });
}
