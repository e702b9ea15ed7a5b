// lumora-run's and lumora-station's command lines of any arguments (the input cut at NUL bytes).
// Reading never crashes; what lumora-run accepts is whole: a project unless only help or the
// version was asked, a repeat count in range; neither takes a database URL that carries a
// password. Each argument is also
// taken as a URL: hiding its password is stable, and a URL without one is shown as it is.
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "DbUrl.h"
#include "RunOptions.h"
#include "StationOptions.h"

using namespace station;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList args;
    const char* p = reinterpret_cast<const char*>(data);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || p[i] == '\0') {
            args << QString::fromUtf8(p + from, static_cast<int>(i - from));
            from = i + 1;
        }
    }
    QString error;
    const auto o = ReadRunOptions(args, error);
    if (!o) {
        if (error.isEmpty()) std::abort();  // a refusal always says why
    } else if (!o->Help && !o->Version) {
        if (o->Project.isEmpty() || o->Port.isEmpty()) std::abort();
        if (o->Repeat < 1 || o->Repeat > 1000000) std::abort();
        if (UrlHasPassword(o->Db)) std::abort();
    }
    if (const auto s = ReadStationOptions(args, error); s && s->Database && UrlHasPassword(*s->Database)) std::abort();
    for (const QString& a : args) {
        const QString shown = RedactedUrl(a);
        if (RedactedUrl(shown) != shown) std::abort();
        if (!UrlHasPassword(a) && shown != a) std::abort();
    }
    return 0;
}
