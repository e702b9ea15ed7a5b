// The printed report of a run: header with the logo, an entry per printed step (drawn by the step
// itself), the summary, and a footer on every page. Positions are printer dots (600 dpi).
#include <QPrintPreviewDialog>
#include <algorithm>
#include <QPrinter>

#include "platform/Canvas.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Printer.h"
#include "platform/Prompt.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

namespace lumora {

namespace {
TFontStyles Plain() { return TFontStyles{}; }
TFontStyles Bold() { return TFontStyles{fsBold}; }

// The line a step's entry ends with when it did not pass: why, in the step's own words; a step
// the run did not reach says so (its fields hold nothing of this unit).
AnsiString ReasonText(const TTest& step, bool runStarted) {
    // A step the run never reached is labelled as such even if it still holds an old reason.
    // Otherwise an empty reason prints no line at all.
    if (runStarted && step.Outcome() == TOutcome::NotRun) return "Not run in this test";
    if (step.Reason().IsEmpty()) return AnsiString();
    switch (step.Outcome()) {
        case TOutcome::Failed: return "Reason: " + step.Reason();
        case TOutcome::StationError: return "Station error: " + step.Reason();
        case TOutcome::Cancelled: return "Cancelled: " + step.Reason();
        // A passed or not-run step gets no line, even when it has a reason.
        case TOutcome::Passed:
        case TOutcome::NotRun: break;
    }
    return AnsiString();
}

// The reason's font: the entry's text font, two points smaller, in italics.
void ReasonFont(TCanvas* c, TFont* text) {
    c->Font()->Assign(text);
    // E.g. a 10-point text font gives 8 points; the floor of 1 keeps a font of 1 or 2 points from
    // dropping to zero or below.
    c->Font()->SetSize(std::max(1, text->Size() - 2));
    c->Font()->SetStyle(TFontStyles{fsItalic});
}

// The text cut to the width, with "..." where it was cut.
AnsiString Fitted(TCanvas* c, const AnsiString& text, int width) {
    // The text is shortened one character at a time from the end until it fits with "..." added.
    // When not even one character fits, only "..." is returned, and that may itself be wider than
    // width.
    if (c->TextWidth(text) <= width) return text;
    int n = text.Length();
    while (n > 0 && c->TextWidth(text.SubString(1, n) + "...") > width) --n;
    return text.SubString(1, n) + "...";
}
TFontStyles Italic() { return TFontStyles{fsItalic}; }

void HLine(TCanvas* c, int left, int right, int y, int width) {
    // The pen is left at this width; callers set it back to 1 where later lines must be thin.
    c->Pen()->SetWidth(width);
    c->MoveTo(left, y);
    c->LineTo(right, y);
}
}  // namespace

// A step is left out only when NieDrukowac() is true, print-all is off and the step is OK, so
// every step that is not OK is printed.
bool TTestBox::Printed(TTest* step) { return !step->NieDrukowac() || FPrintAll || !step->OK(); }

bool TTestBox::PrintPages(TCanvas* canvas) {
    // When a canvas is passed, nothing is drawn and true is returned. Otherwise the print dialog
    // chooses the printer, and cancelling it returns false.
    if (canvas) return true;
    if (!CanPrint()) return false;
    TPrinter& printer = Printer();
    printer.SetTitle("Raport: ");
    if (!Prompt().PrintDialog(*printer.QtPrinter())) return false;
    return PrintReport(printer);
}

bool TTestBox::SaveReportPdf(const AnsiString& pdfFile) {
    if (!CanPrint()) return false;
    TPrinter printer;
    printer.SetTitle("Raport: ");
    // This is the same drawing as the paper report, sent to the given file with no dialog.
    printer.SetOutputFile(pdfFile);
    return PrintReport(printer);
}

bool TTestBox::PrintPreview() {
    if (!CanCreateForms()) return false;
    QPrinter qprinter(QPrinter::HighResolution);
    TPrinter printer(&qprinter);
    printer.SetTitle("Raport: ");
    QPrintPreviewDialog preview(&qprinter);
    bool drawn = true;
    // The preview may ask for the pages more than once; drawn stays false once any of those
    // drawings has failed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &drawn](QPrinter* p) {
        TPrinter target(p);
        drawn = PrintReport(target) && drawn;
    });
    Prompt().ShowModal(preview);
    return drawn;
}

// R is the free band on the current page, and its Top moves down after each part. pageNo and count
// carry the page number and the entry numbering across every page break.
bool TTestBox::PrintReport(TPrinter& printer) {
    printer.SetOrientation(poPortrait);
    if (!printer.BeginDoc()) return false;
    TCanvas* c = printer.Canvas();
    const int H = printer.PageHeight();
    const TRect page{MarginX, MarginY, printer.PageWidth() - MarginX, H - MarginY};
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    TRect R = page;
    int pageNo = 1, count = 1;
    PrintPageHeader(c, R, true);
    R.Top = R.Bottom;
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        if (!Printed(t)) continue;
        PrintPomiar(&printer, R, pageNo, count, t);
        R.Top = R.Bottom;
    }
    // The summary goes on the page only when it ends above the footer's band.
    const int summary = PrintSumarySize(c, R, &FCzcionkaNapisow).cy;
    // E.g. entries ending at 5000, a summary of 700 and a footer of 100, on a page whose lower
    // margin line is at 5700: 5800 > 5700, so the summary moves to a new page.
    if (R.Top + summary + PrintPageFooterSize(c, R).cy > H - MarginY) BreakPage(printer, R, pageNo);
    PrintSumary(c, R, &FCzcionkaNapisow);
    // Top is 0 because PrintPageFooter works out its own top from Bottom.
    TRect footer{page.Left, 0, page.Right, H - MarginY};
    PrintPageFooter(c, footer, pageNo);
    return printer.EndDoc();
}

// Closes the current page with its footer, then starts the next page with the short header and
// leaves R covering the free space below it. The page number is raised before the new page, so the
// next footer shows the new number.
bool TTestBox::BreakPage(TPrinter& printer, TRect& R, int& page) {
    TCanvas* c = printer.Canvas();
    const int H = printer.PageHeight();
    TRect footer{R.Left, 0, R.Right, H - MarginY};
    PrintPageFooter(c, footer, page);
    ++page;
    const bool ok = printer.NewPage();
    R = TRect{MarginX, MarginY, printer.PageWidth() - MarginX, H - MarginY};
    PrintPageHeader(c, R, false);
    R.Top = R.Bottom;
    return ok;
}

bool TTestBox::PrintPomiar(TPrinter* printer, TRect& R, int& page, int& count, TTest* step) {
    if (!printer || !step || !printer->Canvas()) return false;
    TCanvas* c = printer->Canvas();
    // The height is measured before anything is drawn, so the page break is decided for the whole
    // entry, its reason line included.
    int h = step->SizePaint(c, R, &FCzcionkaNapisow, &FCzcionkaWynikow).cy;
    const AnsiString reason = ReasonText(*step, runStarted_);
    int reasonHeight = 0;
    if (!reason.IsEmpty()) {
        ReasonFont(c, &FCzcionkaNapisow);
        reasonHeight = c->TextHeight(reason);
        h += reasonHeight;
    }
    // An entry never reaches into the footer's band.
    if (R.Top + h + PrintPageFooterSize(c, R).cy >= printer->PageHeight() - MarginY) BreakPage(*printer, R, page);
    c->Font()->Assign(&FCzcionkaNapisow);
    // The entry number sits 150 dots left of the entry, in the margin, and counts only printed
    // steps.
    c->TextOut(R.Left - 150, R.Top, IntToStr(count) + ".");
    ++count;
    // PrintAll only selects what is printed: the steps keep their own choice.
    const bool painted = step->Paint(c, R, &FCzcionkaNapisow, &FCzcionkaWynikow);
    if (!reason.IsEmpty()) {
        // One short line under the entry, never wider than the entry.
        ReasonFont(c, &FCzcionkaNapisow);
        // The reason is drawn at the R.Bottom that Paint left, then R.Bottom grows by its height,
        // so the next entry starts below it.
        c->TextOut(R.Left, R.Bottom, Fitted(c, reason, R.Right - R.Left));
        R.Bottom += reasonHeight;
    }
    return painted;
}

// Draws from R.Top and sets R.Bottom to where content may begin. The full header (title, project
// name, logo and information block) is used for the first page; other pages get only the rule.
// E.g. with full false, the rule lies 50 dots below R.Top and R.Bottom is R.Top + 150.
bool TTestBox::PrintPageHeader(TCanvas* c, TRect& R, bool full) {
    c->Font()->Assign(&FCzcionkaNaglowka);
    c->Font()->SetStyle(Plain());
    int q = 50;
    if (full) {
        c->Font()->SetSize(10);
        const AnsiString title = "Raport nr: " + FNumerSeryjny;
        c->Font()->SetStyle(Bold());
        const TSize titleSize = c->TextExtent(title);
        c->Font()->SetStyle(Plain());
        const TSize nameSize = c->TextExtent(FProjectName);
        // s is the title block's height: the top gap, the title, a 100-dot gap, the name and
        // another 100-dot gap.
        const int s = q + titleSize.cy + 100 + nameSize.cy + 100;
        // The logo at the top right, as tall as the title block; without it the texts are
        // centred on the whole width.
        int L = R.Right;
        TBitmap logo;
        if (logo.LoadFromFile(ProgramDir() + "logo.bmp") && logo.Height() > 0) {
            // The logo keeps its aspect ratio at height s, rounded: s = 410 and a 300 x 150 logo
            // give 820 dots, and the texts are centred in the width left of L.
            const int w = static_cast<int>(static_cast<double>(s) * logo.Width() / logo.Height() + 0.5);
            L = R.Right - w;
            c->StretchDraw(TRect{L, R.Top, R.Right, R.Top + s}, &logo);
        }
        c->Font()->SetStyle(Bold());
        c->TextOut(R.Left + (L - R.Left - titleSize.cx) / 2, R.Top + q, title);
        q += titleSize.cy + 100;
        c->Font()->SetStyle(Plain());
        c->TextOut(R.Left + (L - R.Left - nameSize.cx) / 2, R.Top + q, FProjectName);
        q += nameSize.cy + 100;
        c->Font()->Assign(&FCzcionkaNaglowka);
        q += 50;
    }
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetStyle(psSolid);
    // A 25-dot rule closes the title part on every page.
    HLine(c, R.Left, R.Right, R.Top + q, 25);
    q += 100;
    c->Pen()->SetWidth(1);
    R.Bottom = R.Top + q;
    if (!full) return true;

    // The information block: three columns of German, English and Polish labels, the value
    // underlined on the English line.
    const int col = (R.Right - R.Left) / 12;
    c->Font()->SetSize(10);
    const struct {
        int x;
        const char* german;
        const char* english;
        AnsiString polish;
        AnsiString value;
        bool afterGerman;  // the date goes after the German label, the others after the Polish one
    } columns[] = {
        {R.Left, "Datum:", "Date:", "Data:", DateToStr(FStartTime), true},
        {R.Left + 3 * col, "Name:", "Name:", "Sprawdzający:"_ansi, FSprawdzajacy, false},
        {R.Left + 8 * col, "Serial Nr.:", "Serial No.:", "Numer seryjny:", FNumerSeryjny, false},
    };
    int bottom = R.Bottom;
    for (const auto& k : columns) {
        int y = R.Top + q;
        c->Font()->SetStyle(Plain());
        c->TextOut(k.x, y, k.german);
        const int germanWidth = c->TextWidth(k.german);
        y += c->TextHeight(k.german);
        c->Font()->SetStyle(Bold());
        c->TextOut(k.x, y, k.english);
        const int englishY = y;
        y += c->TextHeight(k.english);
        c->Font()->SetStyle(Italic());
        c->TextOut(k.x, y, k.polish);
        const int polishWidth = c->TextWidth(k.polish);
        y += c->TextHeight(k.polish);
        c->Font()->SetStyle(TFontStyles{fsUnderline});
        // The value shares the English line's y and starts 20 dots after the German label (for the
        // date) or the Polish label (for the others).
        c->TextOut(k.x + (k.afterGerman ? germanWidth : polishWidth) + 20, englishY, k.value);
        // The block ends below its tallest column.
        bottom = std::max(bottom, y);
    }
    R.Bottom = bottom;
    HLine(c, R.Left, R.Right, R.Bottom, 1);
    R.Bottom += 50;
    return true;
}

// This must match the band PrintPageFooter draws in, because both page-break tests use it to keep
// entries and the summary out of that band.
TSize TTestBox::PrintPageFooterSize(TCanvas* c, const TRect& R) {
    c->Font()->Assign(&FCzcionkaStopki);
    return TSize{R.Right - R.Left, c->TextHeight("S/N:") + 30};
}

bool TTestBox::PrintPageFooter(TCanvas* c, TRect& R, int page) {
    c->Font()->Assign(&FCzcionkaStopki);
    // The footer's top is worked out from R.Bottom, so callers pass the lower margin line as
    // Bottom.
    R.Top = R.Bottom - c->TextHeight("S/N:") - 20;
    HLine(c, R.Left, R.Right, R.Top, 1);
    R.Top += 10;
    c->TextOut(R.Left, R.Top, "S/N: ");
    c->TextOut(R.Left + c->TextWidth("S/N: "), R.Top, FNumerSeryjny);
    const AnsiString number = IntToStr(page);
    // The page number is right-aligned, with its label placed just to its left.
    const int x = R.Right - c->TextWidth(number);
    c->TextOut(x, R.Top, number);
    c->TextOut(x - c->TextWidth("Page: "), R.Top, "Page: ");
    return true;
}

// One routine both measures and draws, so the measured size and the drawing cannot disagree; with
// draw false only sizes are taken. Value columns start at 0, 1/3 and 2/3 of the width, and the
// heading is centred at half.
int TTestBox::Summary(TCanvas* c, const TRect& R, TFont* font, bool draw) {
    const int col = (R.Right - R.Left) / 6;
    int top = R.Top;
    c->Font()->Assign(font);
    c->Font()->SetStyle(Bold());
    if (draw) HLine(c, R.Left, R.Right, top, 10);
    top += 20;
    const TSize head = c->TextExtent("Summary");
    if (draw) c->TextOut(R.Left + 3 * col - head.cx / 2, top, "Summary");
    top += head.cy + 20;
    if (draw) HLine(c, R.Left, R.Right, top, 5);
    top += 20;
    int failed = 0;
    // Counts every step that is not OK, printed or not, out of all steps.
    for (TTest* t = FFirstStep; t; t = t->Nastepny())
        if (!t->OK()) ++failed;
    const TDateTime now = Now();
    const struct {
        const char* label;
        AnsiString value;
    } rows[3][3] = {
        {{"Test name: ", FProjectName}, {nullptr, {}}, {nullptr, {}}},
        {{"Test Date: ", DateToStr(FStartTime)}, {"Print Date: ", DateToStr(now)}, {"CycleTime: ", CycleTimeString()}},
        {{"Test Time: ", TimeToStr(FStartTime)},
         {"Print Time: ", TimeToStr(now)},
         {"Errors Number: ", IntToStr(failed) + " of " + IntToStr(Count())}},
    };
    for (const auto& row : rows) {
        int height = 0;
        for (int k = 0; k < 3; ++k) {
            if (!row[k].label) continue;
            const int x = R.Left + 2 * k * col;
            c->Font()->SetStyle(Plain());
            // A row's height comes from its first label only, in the plain style.
            if (k == 0) height = c->TextHeight(row[k].label);
            if (draw) {
                c->TextOut(x, top, row[k].label);
                const int w = c->TextWidth(row[k].label);
                c->Font()->SetStyle(Bold());
                c->TextOut(x + w, top, row[k].value);
            }
        }
        top += height + 20;
    }
    if (draw) HLine(c, R.Left, R.Right, top, 10);
    // Down to the outer edge of the last rule.
    return top + 5 - R.Top;
}

TSize TTestBox::PrintSumarySize(TCanvas* c, const TRect& R, TFont* font) {
    return TSize{R.Right - R.Left, Summary(c, R, font, false)};
}

bool TTestBox::PrintSumary(TCanvas* c, TRect& R, TFont* font) {
    const int height = Summary(c, R, font, true);
    // R.Top moves to 20 dots below the centre line of the last rule, and R becomes a 50-dot band
    // there.
    R.Top += height - 5 + 20;
    R.Bottom = R.Top + 50;
    c->Pen()->SetWidth(1);
    return true;
}

}  // namespace lumora
