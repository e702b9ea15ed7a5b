// TIniFileSA on a project-sized file: 1000 sections of 40 keys. Prints the median of several
// runs of loading, looking up every key, saving (temporary file, flush to disk, rename) and
// saving without the flush, and the same file read by QSettings as a peer from this machine.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "inifile/Inifilesa.h"

using namespace lumora;

namespace {

constexpr int kSections = 1000;
constexpr int kKeys = 40;
constexpr int kRuns = 15;

double MedianMs(const std::function<void()>& run) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

AnsiString Section(int s) { return "Test" + IntToStr(s); }
AnsiString Key(int k) { return "Key" + IntToStr(k); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // In the current folder: the flushed save then costs what it costs on that disk.
    QTemporaryDir dir(QDir::currentPath() + "/ini_bench-XXXXXX");
    const AnsiString file = AnsiString::FromQString(dir.filePath("project.kvt"));
    {
        TIniFileSA ini(file);
        for (int s = 0; s < kSections; ++s)
            for (int k = 0; k < kKeys; ++k) ini.WriteString(Section(s), Key(k), "value of key " + IntToStr(k) + " in step " + IntToStr(s));
    }
    std::size_t bytes = 0;
    {
        TIniFileSA ini(file);
        bytes = ini.GetText().size();
    }
    std::printf("file: %d sections x %d keys, %zu bytes, in %s\n", kSections, kKeys, bytes, qPrintable(dir.path()));

    const double load = MedianMs([&] { TIniFileSA ini(file); });
    TIniFileSA loaded(file);
    long found = 0;
    const double lookup = MedianMs([&] {
        for (int s = 0; s < kSections; ++s)
            for (int k = 0; k < kKeys; ++k) found += loaded.ReadString(Section(s), Key(k), "").Length();
    });
    const double save = MedianMs([&] {
        loaded.WriteString(Section(500), Key(20), "changed");
        loaded.UpdateFile();
    });
    const double text = MedianMs([&] { found += static_cast<long>(loaded.GetText().size()); });
    std::printf("TIniFileSA load                 %8.2f ms\n", load);
    std::printf("TIniFileSA 40000 lookups        %8.2f ms\n", lookup);
    std::printf("TIniFileSA save (flushed)       %8.2f ms\n", save);
    std::printf("TIniFileSA build text only      %8.2f ms\n", text);

    // Peer: Qt's INI reader on the same text. It caches a file it has read, so every run reads
    // a copy of its own; a value is read to make it parse.
    int copy = 0;
    for (int i = 0; i < kRuns; ++i) QFile::copy(file.ToQString(), dir.filePath(QString("copy%1.ini").arg(i)));
    const double qload = MedianMs([&] {
        QSettings s(dir.filePath(QString("copy%1.ini").arg(copy++)), QSettings::IniFormat);
        found += s.value("Test999/Key39").toString().size();
    });
    std::printf("QSettings load (peer)           %8.2f ms\n", qload);
    return found > 0 ? 0 : 1;
}
