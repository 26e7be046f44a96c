// Any bytes as an address book, handed to the vCard reader whatever their first line says:
// the reader must end in a result, never a crash, undefined behaviour or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/roundtrip.h"
#include "interchange/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    interchange::ImportResult read;
    read.kind = interchange::ImportResult::Kind::contacts;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const interchange::ReadProgress none;
    interchange::ProgressReport progress(none, size);
    interchange::ReadVCards(bytes, read, progress);
    fuzzcheck::CheckRoundTrip(read);
    return 0;
}
