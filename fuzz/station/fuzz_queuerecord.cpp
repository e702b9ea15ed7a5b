// A queued record of any bytes, read as the station reads its queue after a restart. Reading
// never crashes; a record it accepts is written back and read again unchanged, so what the
// station sends is what it queued.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "ResultRecord.h"

using namespace station;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QString error;
    const auto record = RecordFromJson(bytes, &error);
    if (!record) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    const auto again = RecordFromJson(RecordToJson(*record), &error);
    if (!again || !(*again == *record)) std::abort();
    return 0;
}
