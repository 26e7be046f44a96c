// Any bytes as a sync state file: the reader must give a state or none, never a crash,
// undefined behaviour or an allocation the input cannot pay for. A state it read must come
// back the same through the writer, and the writer's text must be a fixed point.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sync/statefile.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<calsync::SyncState> state = calsync::ParseSyncState(bytes);
    if (!state) return 0;
    const std::string written = calsync::FormatSyncState(*state);
    const std::optional<calsync::SyncState> again = calsync::ParseSyncState(written);
    Check(again && *again == *state);
    Check(calsync::FormatSyncState(*again) == written);
    return 0;
}
