// Any bytes as an address book, handed to the vCard reader whatever their first line says:
// the reader must end in a result, never a crash, undefined behaviour or a hang.
#include "fuzz/roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzcheck::ReadAndCheck(data, size, interchange::ImportResult::Kind::contacts, interchange::ReadVCards);
}
