// The printed report: header, entries, summary and footers where they belong on 600-dpi pages
// (recorded), and a run of the sequencer printed to a PDF and checked with poppler's tools.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>

#include "RecordingDevice.h"
#include "StepFixture.h"
#include "TestSupport.h"
#include "platform/Canvas.h"
#include "platform/Printer.h"
#include "testing/TestBox.h"
#include "testing/TesterProtocol.h"

using namespace lumora;
using namespace lumora::test;

namespace {

constexpr int W = TRecordingDevice::Width, H = TRecordingDevice::Height;

// A project of base steps; those listed fail (they never ran), the others passed.
void Steps(TTestBox& box, int n, std::vector<int> failing = {}) {
    for (int k = 1; k <= n; ++k) {
        box.Add(100);
        TTest* t = box.Get(k);
        t->SetNazwaAngielska1("Step " + IntToStr(k));
        if (std::find(failing.begin(), failing.end(), k) == failing.end()) t->Read(nullptr);
    }
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LUMORA_PROGRAM_DIR", programDir.path().toLocal8Bit());  // no logo unless a test puts one
        box.SetNumerSeryjny("SN-0042");
        box.SetProjectName("Zasilacz 12V");
        box.SetSprawdzajacy("Jan");
    }
    void TearDown() override { qunsetenv("LUMORA_PROGRAM_DIR"); }
    bool Print() {
        TPrinter printer(&device, [this] { return device.NewPage(); });
        return box.PrintReport(printer);
    }
    std::vector<std::string> EntryNumbers() const {
        std::vector<std::string> out;
        for (const auto& d : device.Drawn())
            if (d.kind == TDrawn::Text && d.box.left() == TTestBox::MarginX - 150) out.push_back(d.text);
        return out;
    }

    QTemporaryDir programDir;
    TRecordingDevice device;
    TTestBox box;
};

TEST_F(ReportTest, OnlyStepsMeantForPrintingGetEntries) {
    const struct {
        const char* name;
        std::vector<int> failing;
        bool printAll;
        std::vector<std::string> entries;
        const char* errors;
    } cases[] = {
        {"all passed, none printed", {}, false, {}, "0 of 3"},
        {"the failed one is printed", {2}, false, {"1."}, "1 of 3"},
        {"everything printed", {2}, true, {"1.", "2.", "3."}, "1 of 3"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TRecordingDevice fresh;
        TTestBox b;
        Steps(b, 3, k.failing);
        b.SetPrintAll(k.printAll);
        TPrinter printer(&fresh, [&] { return fresh.NewPage(); });
        ASSERT_TRUE(b.PrintReport(printer));
        std::vector<std::string> entries;
        for (const auto& d : fresh.Drawn())
            if (d.kind == TDrawn::Text && d.box.left() == TTestBox::MarginX - 150) entries.push_back(d.text);
        EXPECT_EQ(entries, k.entries);
        EXPECT_EQ(fresh.Texts("Errors Number: ").size(), 1u);
        EXPECT_EQ(fresh.Texts(k.errors).size(), 1u);
        EXPECT_EQ(fresh.Pages(), 1);
        EXPECT_EQ(fresh.Texts("Page: ").size(), 1u);
        // The steps keep their own "do not print" choice.
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(b.Get(i)->NieDrukowac());
    }
}

TEST_F(ReportTest, HeaderFooterAndSummaryLayout) {
    Steps(box, 2, {1});
    ASSERT_TRUE(Print());
    const TRect R{TTestBox::MarginX, TTestBox::MarginY, W - TTestBox::MarginX, H - TTestBox::MarginY};
    // Title and project name, centred (no logo here), title in bold at 10 points.
    const auto title = device.Texts("Raport nr: SN-0042");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(title[0].font.bold());
    EXPECT_EQ(title[0].font.pointSize(), 10);
    EXPECT_NEAR(title[0].box.center().x(), (R.Left + R.Right) / 2.0, 2);
    EXPECT_NEAR(title[0].box.top(), R.Top + 50, 1);
    const auto name = device.Texts("Zasilacz 12V");  // in the header, and again in the summary
    ASSERT_EQ(name.size(), 2u);
    EXPECT_FALSE(name[0].font.bold());
    EXPECT_NEAR(name[0].box.top(), title[0].box.bottom() + 100, 2);
    // The thick rule under the title block, the information block's labels in their styles.
    int thick = 0;
    for (const auto& d : device.Drawn())
        if (d.kind == TDrawn::Line && d.penWidth == 25) {
            ++thick;
            EXPECT_EQ(d.box.left(), R.Left);
            EXPECT_EQ(d.box.right(), R.Right);
        }
    EXPECT_EQ(thick, 1);
    ASSERT_EQ(device.Texts("Datum:").size(), 1u);
    EXPECT_FALSE(device.Texts("Datum:")[0].font.bold());
    EXPECT_TRUE(device.Texts("Date:")[0].font.bold());
    EXPECT_TRUE(device.Texts("Sprawdzający:")[0].font.italic());
    EXPECT_EQ(device.Texts("Serial Nr.:")[0].box.left(), R.Left + 8 * ((R.Right - R.Left) / 12));
    const auto inspector = device.Texts("Jan");
    ASSERT_EQ(inspector.size(), 1u);
    EXPECT_TRUE(inspector[0].font.underline());
    EXPECT_EQ(inspector[0].box.top(), device.Texts("Date:")[0].box.top());
    // The footer: "S/N: " and the number at the left, "Page: 1" ending at the right edge, above
    // the bottom margin.
    const auto page = device.Texts("1");
    ASSERT_FALSE(page.empty());
    EXPECT_NEAR(page.back().box.right(), R.Right, 1);
    EXPECT_LE(page.back().box.bottom(), R.Bottom);
    EXPECT_NEAR(device.Texts("Page: ")[0].box.right(), page.back().box.left(), 1);
    EXPECT_EQ(device.Texts("S/N: ")[0].box.left(), R.Left);
    // The summary: "Summary" centred at half the width, its rows at 0, 2/6 and 4/6.
    const int c = (R.Right - R.Left) / 6;
    EXPECT_NEAR(device.Texts("Summary")[0].box.center().x(), R.Left + 3 * c, 2);
    EXPECT_EQ(device.Texts("Test name: ")[0].box.left(), R.Left);
    EXPECT_EQ(device.Texts("Print Date: ")[0].box.left(), R.Left + 2 * c);
    EXPECT_EQ(device.Texts("Errors Number: ")[0].box.left(), R.Left + 4 * c);
    EXPECT_TRUE(device.Texts("1 of 2")[0].font.bold());
}

TEST_F(ReportTest, PageBreaksKeepClearOfTheFooterBand) {
    Steps(box, 120);
    box.SetPrintAll(true);
    ASSERT_TRUE(Print());
    ASSERT_GT(device.Pages(), 2);
    // Every page has one footer, numbered in order, and every page after the first a short
    // header: the thick rule 50 dots below the top margin.
    for (int p = 1; p <= device.Pages(); ++p) {
        int footers = 0, thick = 0;
        double bandTop = H;
        for (const auto& d : device.Drawn()) {
            if (d.page != p) continue;
            if (d.kind == TDrawn::Text && d.text == "Page: ") {
                ++footers;
                bandTop = d.box.top() - 10;
            }
            if (d.kind == TDrawn::Line && d.penWidth == 25) {
                ++thick;
                if (p > 1) {
                    EXPECT_EQ(d.box.top(), TTestBox::MarginY + 50);
                }
            }
        }
        EXPECT_EQ(footers, 1) << "page " << p;
        EXPECT_EQ(thick, 1) << "page " << p;
        EXPECT_EQ(device.Texts(std::to_string(p)).size() >= 1, true) << "page " << p;
        // Nothing but the footer inside its band or below the bottom margin.
        for (const auto& d : device.Drawn()) {
            if (d.page != p || d.kind != TDrawn::Text) continue;
            const bool footer = d.text == "Page: " || d.text == "S/N: " || d.text == "SN-0042" || d.text == std::to_string(p);
            if (footer && d.box.top() >= bandTop) continue;
            EXPECT_LT(d.box.bottom(), bandTop) << "\"" << d.text << "\" on page " << p;
        }
    }
    // Entry numbers continue across pages.
    const auto numbers = EntryNumbers();
    ASSERT_EQ(numbers.size(), 120u);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(numbers[static_cast<std::size_t>(i)], std::to_string(i + 1) + ".");
}

TEST_F(ReportTest, AnEntryThatDidNotPassEndsWithItsReasonOnOneLine) {
    // Failed, errored and passed steps, enough of them to break pages; the first reason is far
    // too long for a line.
    Steps(box, 60, {});
    for (int k = 1; k <= 60; ++k) {
        TTest* t = box.Get(k);
        if (k % 3 == 0) continue;  // passed: no reason line
        t->ResetOutcome();
        t->SetOutcome(k % 3 == 1 ? TOutcome::Failed : TOutcome::StationError,
                      k == 1 ? AnsiString(std::string(400, 'x')) : "the unit gave \"" + IntToStr(k) + "V\"");
    }
    box.SetPrintAll(true);
    ASSERT_TRUE(Print());
    ASSERT_GT(device.Pages(), 1);
    std::vector<const TDrawn*> reasons;
    std::map<int, double> bandTop;  // per page, the footer's band
    for (const auto& d : device.Drawn()) {
        if (d.kind != TDrawn::Text) continue;
        if (d.text == "Page: ") bandTop[d.page] = d.box.top() - 10;
        if (d.text.rfind("Reason: ", 0) == 0 || d.text.rfind("Station error: ", 0) == 0) reasons.push_back(&d);
    }
    ASSERT_EQ(reasons.size(), 40u);
    EXPECT_EQ(reasons[0]->text.substr(reasons[0]->text.size() - 3), "...");
    EXPECT_EQ(reasons[1]->text, "Station error: the unit gave \"2V\"");
    for (const TDrawn* r : reasons) {
        EXPECT_TRUE(r->font.italic()) << r->text;
        EXPECT_LE(r->box.right(), W - TTestBox::MarginX) << r->text;
        EXPECT_LT(r->box.bottom(), bandTop[r->page]) << r->text;
    }
}

TEST_F(ReportTest, TheLogoSitsTopRightWithItsAspectKept) {
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(programDir.filePath("logo.bmp"), "BMP"));
    Steps(box, 1);
    ASSERT_TRUE(Print());
    std::vector<TDrawn> images;
    for (const auto& d : device.Drawn())
        if (d.kind == TDrawn::Image) images.push_back(d);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].box.right(), W - TTestBox::MarginX);
    EXPECT_EQ(images[0].box.top(), TTestBox::MarginY);
    EXPECT_NEAR(images[0].box.width(), 3 * images[0].box.height(), 1);
    // The title is centred between the left margin and the logo.
    const auto title = device.Texts("Raport nr: SN-0042");
    EXPECT_NEAR(title[0].box.center().x(), (TTestBox::MarginX + images[0].box.left()) / 2.0, 2);
    // A logo that cannot be read is left out; the report is still made.
    QFile bad(programDir.filePath("logo.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a bitmap");
    bad.close();
    TRecordingDevice again;
    TPrinter printer(&again, [&] { return again.NewPage(); });
    ASSERT_TRUE(box.PrintReport(printer));
    for (const auto& d : again.Drawn()) EXPECT_NE(d.kind, TDrawn::Image);
}

TEST_F(ReportTest, DialogAndCanvasRules) {
    Steps(box, 1);
    TCanvas canvas(static_cast<QPaintDevice*>(&device));
    EXPECT_TRUE(box.PrintPages(&canvas));  // a canvas: nothing to do
    EXPECT_TRUE(device.Drawn().empty());
    EXPECT_FALSE(box.PrintPages(nullptr));  // the print dialog cancelled
    EXPECT_EQ(ScriptedPrompt().History().back().kind, TScriptedPrompt::Shown::Print);
    EXPECT_EQ(ScriptedPrompt().History().back().caption, "Raport: ");
    // A PDF that cannot be written is not reported as printed.
    EXPECT_FALSE(box.SaveReportPdf("/nonexistent-folder/r.pdf"));
}

TEST_F(ReportTest, PreviewShowsTheSamePages) {
    Steps(box, 120);
    box.SetPrintAll(true);
    ASSERT_TRUE(Print());
    int previewPages = -1;
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        auto* widget = form.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        widget->updatePreview();
        previewPages = widget->pageCount();
        form.reject();
    });
    EXPECT_TRUE(box.PrintPreview());
    EXPECT_EQ(previewPages, device.Pages());
}

TEST_F(ReportTest, AutoPrintAfterAWholeRun) {
    QTemporaryDir out;
    Steps(box, 2);
    box.SetAutoPrintResults(true);
    ScriptedPrompt().QueuePrint(AnsiString(out.filePath("auto.pdf").toStdString()));
    QFile pdf(out.filePath("auto.pdf"));
    // Go needs an open line; the base steps never use it.
    sim::TPty pty;
    pty.MapToCom(7);
    TLineCom port;
    ASSERT_EQ(port.Open("COM7"), 1);
    ASSERT_TRUE(box.Go(&port));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

// ---- end to end: a run of the sequencer printed to a PDF -----------------------------------

std::string Output(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return "<timeout>";
    return p.readAllStandardOutput().toStdString();
}

using ReportPdfTest = TesterFixture;

TEST_F(ReportPdfTest, ARunPrintedToPdfReadsBackInPlace) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdftoppm) not installed: scripts/setup installs them";
    QTemporaryDir out;
    qputenv("LUMORA_PROGRAM_DIR", out.path().toLocal8Bit());
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    ASSERT_TRUE(logo.save(out.filePath("logo.bmp"), "BMP"));

    TTest::RegisterStepType<TProbe>(TProbe::Code);
    TTestBox box;
    for (int k = 1; k <= 3; ++k) {
        box.Add(TProbe::Code);
        auto* p = static_cast<TProbe*>(box.Get(k));
        p->SetRSNumer(3);
        p->SetNazwaAngielska1("Probe step " + IntToStr(k));
        p->Own = [p, k](TTest&, TLineCom* port) { return !p->AskLine(port, tester::DigitalQuery()).IsEmpty() && k != 2; };
    }
    box.SetNumerSeryjny("SN-77");
    box.SetProjectName("PDF check");
    box.Go(&port);
    const QString pdf = out.filePath("report.pdf");
    ASSERT_TRUE(box.SaveReportPdf(AnsiString(pdf.toStdString())));
    qunsetenv("LUMORA_PROGRAM_DIR");
    // The documentation's example report is this one.
    if (const QByteArray keep = qgetenv("LUMORA_REPORT_EXAMPLE"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(pdf, QString::fromLocal8Bit(keep));
    }

    const std::string info = Output("pdfinfo", {pdf});
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    const std::string text = Output("pdftotext", {"-layout", pdf, "-"});
    for (const char* expected : {"Raport nr: SN-77", "PDF check", "Probe step 2", "Summary", "Errors Number: 1 of 3",
                                 "Page: 1", "S/N: SN-77"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Probe step 1"), std::string::npos);  // passed and not to be printed
    // The logo's pixels, at 600 dpi, in the top-right corner of the frame.
    Output("pdftoppm", {"-r", "600", "-png", "-singlefile", pdf, out.filePath("page")});
    QImageReader::setAllocationLimit(512);  // an A4 page at 600 dpi is 139 MB of pixels
    QImage page(out.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 4960, 2);  // A4 at 600 dpi, as rounded by the renderer
    const QColor inLogo = page.pixelColor(page.width() - TTestBox::MarginX - 20, TTestBox::MarginY + 20);
    EXPECT_GT(inLogo.blue(), 200);
    EXPECT_LT(inLogo.red(), 60);
    const QColor leftOfFrame = page.pixelColor(100, TTestBox::MarginY + 20);
    EXPECT_EQ(leftOfFrame, QColor(Qt::white));
}

TEST_F(ReportPdfTest, AStepTheRunDidNotReachSaysSo) {
    // A run that stops at its failing second step: the third never runs.
    TTest::RegisterStepType<TProbe>(TProbe::Code);
    TTestBox box;
    for (int k = 1; k <= 3; ++k) {
        box.Add(TProbe::Code);
        auto* p = static_cast<TProbe*>(box.Get(k));
        p->Own = [p, k](TTest& self, TLineCom* line) {
            p->AskLine(line, tester::DigitalQuery());
            if (k != 2) return true;
            self.UnitFailure("the unit gave \"1\", expected \"0\"");
            return false;
        };
    }
    box.OnEventAfterErrorRead = [](TObject*, TTest*, bool& cancel, int) { cancel = true; };
    EXPECT_FALSE(box.Go(&port));
    EXPECT_EQ(box.RunOutcome(), TOutcome::Failed);
    box.SetPrintAll(true);
    TRecordingDevice device;
    TPrinter printer(&device, [&device] { return device.NewPage(); });
    ASSERT_TRUE(box.PrintReport(printer));
    EXPECT_EQ(device.Texts("Reason: the unit gave \"1\", expected \"0\"").size(), 1u);
    EXPECT_EQ(device.Texts("Not run in this test").size(), 1u);
}

}  // namespace
