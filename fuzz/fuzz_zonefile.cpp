// Feeds arbitrary bytes to the zone data file reader. A file the reader accepts must, once
// written back, read again without error and write back to the very same bytes.

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "zonefile/uZoneFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString name = QStringLiteral("fuzz.zmd");
    Zone zone;
    try {
        zone = ParseZone(QByteArrayView(data, qsizetype(size)), name);
    } catch (const KorvaneError&) {
        return 0; // a rejected file is fine; a crash, a hang or a leak is not
    }

    const QByteArray written = ZoneFileContent(zone);
    try {
        const Zone again = ParseZone(written, name);
        if (ZoneFileContent(again) != written) {
            std::fprintf(stderr, "a written zone does not write back to the same bytes\n");
            std::abort();
        }
    } catch (const KorvaneError& error) {
        std::fprintf(stderr, "a written zone does not read back: %s\n", error.what());
        std::abort();
    }
    return 0;
}
