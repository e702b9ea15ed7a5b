#pragma once
// The printer: pages to draw on at 600 dots per inch, whatever the output — a CUPS queue or a PDF
// file. The report's layout is in dots with margins of its own, so a PDF gets no margins of Qt's
// and a printer only the area it cannot print on. Printer() is the program's one printer, as the
// print dialog sets it up.

#include <QPageLayout>
#include <functional>
#include <memory>

#include "platform/AnsiString.h"

class QPaintDevice;
class QPainter;
class QPrinter;

namespace lumora {

class TCanvas;

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
public:
    static constexpr int Resolution = 600;

    // A printer of its own: A4, portrait, 600 dpi.
    TPrinter();
    // Someone else's printer (a print preview's), set up to the same resolution.
    explicit TPrinter(QPrinter* printer);
    // Any other surface of pages: `newPage` starts the next page on it.
    TPrinter(QPaintDevice* device, std::function<bool()> newPage);
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The Qt printer behind it (null for another surface), for the print dialog.
    QPrinter* QtPrinter() const { return printer_; }
    void SetTitle(const AnsiString& title);
    AnsiString Title() const { return title_; }
    void SetOrientation(TPrinterOrientation orientation);
    // Print into a PDF file instead of the chosen queue (no margins of its own).
    void SetOutputFile(const AnsiString& pdfFile);
    // Print to a CUPS queue by name.
    void SetPrinterName(const AnsiString& queue);

    // The printable area in dots.
    int PageWidth() const;
    int PageHeight() const;

    // A document: begin, draw on Canvas(), NewPage between pages, end. BeginDoc is false when the
    // output cannot be opened; EndDoc when anything of the document could not be written.
    bool BeginDoc();
    bool NewPage();
    bool EndDoc();
    void Abort();
    bool Printing() const { return painter_ != nullptr; }
    TCanvas* Canvas() { return canvas_.get(); }

private:
    void Prepare();

    std::unique_ptr<QPrinter> own_;
    QPrinter* printer_ = nullptr;
    QPaintDevice* device_ = nullptr;
    std::function<bool()> newPage_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<TCanvas> canvas_;
    AnsiString title_;
    bool failed_ = false;
};

// The program's printer (created on first use).
TPrinter& Printer();
// Whether anything can be printed here: printing needs fonts, so a GUI application must run.
bool CanPrint();

}  // namespace lumora
