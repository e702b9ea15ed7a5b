// lumora-db's command line of any bytes (arguments split at NUL bytes). Reading never crashes; a
// line it takes holds what its command needs, and a line it refuses says why.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "DbCommand.h"

using namespace station;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QStringList args;
    for (const QByteArray& a : bytes.split('\0')) args << QString::fromLocal8Bit(a);
    QString error;
    const auto c = ReadDbCommand(args, error);
    if (!c) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    using K = TDbCommand::TKind;
    const bool complete = [&] {
        switch (c->Kind) {
            case K::Help: return true;
            case K::Init:
            case K::Upgrade: return !c->Url.isEmpty();
            case K::Schema: return !c->Server.isEmpty();
            case K::Template: return !c->Url.isEmpty() && !c->Project.isEmpty();
            case K::QueueList:
            case K::QueueResend: return !c->Queue.isEmpty();
            case K::QueueExport: return !c->Queue.isEmpty() && !c->File.isEmpty();
            case K::Import: return !c->File.isEmpty() && !c->Url.isEmpty();
        }
        return false;
    }();
    if (!complete) std::abort();
    return 0;
}
