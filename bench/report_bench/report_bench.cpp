// The report of a 100-step run printed to a PDF (without a logo), printed as "name: value unit":
//   report_pdf_time       median CPU time to print the report into a PDF file, ms
//   report_pdf_wall       the same as wall time (the file flushed), ms
//   report_pdf_size       the file's size, bytes
//   report_pdf_pages      its pages
//   qpdfwriter_time       the same texts and rules drawn straight on a QPdfWriter, median CPU, ms
//   layer_ratio           report_pdf_time / qpdfwriter_time
// With a file name as the argument, the report is also left in that file.
#include <time.h>

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "RecordingDevice.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

using namespace lumora;
using Clock = std::chrono::steady_clock;

namespace {

// CPU time of this thread, ms: what the drawing costs, whatever else the machine runs.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same drawing straight on a QPdfWriter: every text (with its font) and rule the report
// drew, recorded once, then drawn with QPainter alone.
void Direct(const QString& file, const std::vector<test::TDrawn>& drawn) {
    QPdfWriter pdf(file);
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    int page = 1;
    for (const auto& d : drawn) {
        while (d.page > page) {
            pdf.newPage();
            ++page;
        }
        if (d.kind == test::TDrawn::Text) {
            p.setFont(d.font);
            p.drawText(d.at, QString::fromStdString(d.text));
        } else if (d.kind == test::TDrawn::Line) {
            p.setPen(QPen(Qt::black, d.penWidth));
            p.drawLine(d.at, d.to);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("LUMORA_PROGRAM_DIR", dir.path().toLocal8Bit());  // no logo
    constexpr int kSteps = 100;
    TTestBox box;
    box.SetNumerSeryjny("SN-0042");
    box.SetProjectName("Report bench");
    box.SetSprawdzajacy("Jan Nowak");
    box.SetPrintAll(true);
    for (int i = 1; i <= kSteps; ++i) {
        box.Add(100);
        TTest* t = box.Get(i);
        t->SetNazwaNiemiecka1("Schritt " + IntToStr(i));
        t->SetNazwaAngielska1("Step " + IntToStr(i));
        t->SetNazwaPolska1("Krok "_ansi + IntToStr(i));
        t->SetNazwaPolska2("Napięcie zasilania"_ansi);
        if (i % 7) t->Read(nullptr);  // every seventh step failed
    }
    const QString ours = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("report.pdf");
    test::TRecordingDevice recorded;
    {
        TPrinter printer(&recorded, [&] { return recorded.NewPage(); });
        box.PrintReport(printer);
    }
    // The two are measured in turns, so that both see the same machine.
    bool printed = true;
    std::vector<double> oursMs, directMs, oursWall;
    for (int round = 0; round < 15; ++round) {
        const auto w0 = Clock::now();
        double c0 = CpuMs();
        printed = box.SaveReportPdf(AnsiString(ours.toLocal8Bit().toStdString())) && printed;
        oursMs.push_back(CpuMs() - c0);
        oursWall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - w0).count());
        c0 = CpuMs();
        Direct(dir.filePath("direct.pdf"), recorded.Drawn());
        directMs.push_back(CpuMs() - c0);
    }
    const double t = MedianOf(oursMs), direct = MedianOf(directMs);
    if (!printed) {
        std::fprintf(stderr, "the report could not be printed\n");
        return 1;
    }
    int pages = 0;
    {
        QFile f(ours);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        for (qsizetype at = 0; (at = bytes.indexOf("/Type /Page\n", at)) >= 0; ++at) ++pages;
        if (pages == 0)
            for (qsizetype at = 0; (at = bytes.indexOf("/Type /Page", at)) >= 0; ++at)
                if (bytes.mid(at, 12) != "/Type /Pages") ++pages;
    }
    std::printf("report_pdf_time: %.1f ms\n", t);
    std::printf("report_pdf_wall: %.1f ms\n", MedianOf(oursWall));
    std::printf("report_pdf_size: %lld bytes\n", static_cast<long long>(QFileInfo(ours).size()));
    std::printf("report_pdf_pages: %d pages\n", pages);
    std::printf("qpdfwriter_time: %.1f ms\n", direct);
    std::printf("qpdfwriter_size: %lld bytes\n", static_cast<long long>(QFileInfo(dir.filePath("direct.pdf")).size()));
    std::printf("layer_ratio: %.2f x\n", t / direct);
    return 0;
}
