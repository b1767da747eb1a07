// Writes the built-in default flare as a preset file and prints one line per
// element (type, position, brightness, scale).
//
//   orv-flare-info OUT.qfp

#include "flare/DefaultFlareData.h"
#include "flare/FlareFile.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void printElement(int slot, const QFElementRecord& element)
{
    std::string typeName;
    elementTypeName(element.type, typeName);
    std::printf("%3d  %-20s  position %8.4f  brightness %7.4f  scale %7.4f\n", slot, typeName.c_str(),
                static_cast<double>(element.position), static_cast<double>(element.brightness),
                static_cast<double>(element.scale));
}

} // namespace

// Returns 2 for wrong arguments and 1 when reading or writing fails. Those messages go to stderr,
// and stdout stays empty unless the preset was written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        // With an argc of 0, argv[0] is a null pointer and must not be passed to %s, hence the
        // fixed name.
        std::fprintf(stderr, "usage: %s OUT.qfp\n"
                             "Writes the built-in default flare to OUT.qfp and lists its elements.\n",
                     argc > 0 ? argv[0] : "orv-flare-info");
        return 2;
    }
    const std::span<const std::uint8_t> data = defaultFlareData();
    auto flare = std::make_unique<QFFlareRecord>();
    if (!readFlattenedFlare(*flare, data.data(), data.size(), false)) {
        std::fprintf(stderr, "orv-flare-info: the built-in default flare cannot be read\n");
        return 1;
    }
    if (!writeFlareFile(*flare, argv[1])) {
        std::fprintf(stderr, "orv-flare-info: cannot write %s\n", argv[1]);
        return 1;
    }
    // The byte count is the size of the built-in data that was decoded, not that of the written
    // file.
    std::printf("%s: built-in default flare, %d elements, %zu bytes\n", argv[1], flare->count, data.size());
    // Slots are numbered from 0, so a flare with 3 elements lists 0, 1 and 2.
    for (int i = 0; i < flare->count; ++i) {
        printElement(i, flare->elements[i]);
    }
    return 0;
}
