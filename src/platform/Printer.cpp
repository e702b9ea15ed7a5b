#include "platform/Printer.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include "platform/Canvas.h"

namespace lumora {

TPrinter::TPrinter() : own_(std::make_unique<QPrinter>(QPrinter::HighResolution)), printer_(own_.get()) {
    printer_->setPageSize(QPageSize(QPageSize::A4));
    Prepare();
}

TPrinter::TPrinter(QPrinter* printer) : printer_(printer) { Prepare(); }

TPrinter::TPrinter(QPaintDevice* device, std::function<bool()> newPage)
    : device_(device), newPage_(std::move(newPage)) {}

TPrinter::~TPrinter() {
    if (painter_) Abort();
}

void TPrinter::Prepare() {
    device_ = printer_;
    printer_->setResolution(Resolution);
    printer_->setFullPage(false);
    printer_->setPageOrientation(QPageLayout::Portrait);
    // A PDF has no unprintable border; a real printer keeps the one it reports.
    if (printer_->outputFormat() == QPrinter::PdfFormat) printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    newPage_ = [this] { return printer_->newPage(); };
}

void TPrinter::SetTitle(const AnsiString& title) {
    title_ = title;
    if (printer_) printer_->setDocName(title.ToQString());
}

void TPrinter::SetOrientation(TPrinterOrientation orientation) {
    if (printer_) printer_->setPageOrientation(orientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

void TPrinter::SetOutputFile(const AnsiString& pdfFile) {
    if (!printer_) return;
    printer_->setOutputFormat(pdfFile.IsEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfFile.ToQString());
    if (!pdfFile.IsEmpty()) printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

void TPrinter::SetPrinterName(const AnsiString& queue) {
    if (!printer_) return;
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setPrinterName(queue.ToQString());
}

int TPrinter::PageWidth() const { return device_ ? device_->width() : 0; }
int TPrinter::PageHeight() const { return device_ ? device_->height() : 0; }

bool TPrinter::BeginDoc() {
    if (painter_ || !device_) return false;
    if (printer_) {
        // A machine without a printer gives a PDF printer with no file: there is nowhere to
        // print, and Qt's painter would only say "Returned false" on stderr. (A print preview's
        // printer has no file either, but paints into the preview's own engine.)
        const QPaintEngine* engine = printer_->paintEngine();
        if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty() && engine &&
            engine->type() == QPaintEngine::Pdf)
            return false;
        // The print dialog may have changed the output: a PDF still gets no margins of Qt's.
        printer_->setResolution(Resolution);
        if (printer_->outputFormat() == QPrinter::PdfFormat) printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }
    failed_ = false;
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device_)) {
        painter_.reset();
        return false;
    }
    canvas_ = std::make_unique<TCanvas>(painter_.get());
    return true;
}

bool TPrinter::NewPage() {
    if (!painter_) return false;
    if (!newPage_()) failed_ = true;
    return !failed_;
}

bool TPrinter::EndDoc() {
    if (!painter_) return false;
    canvas_.reset();
    const bool ended = painter_->end();
    painter_.reset();
    return ended && !failed_ && !(printer_ && printer_->printerState() == QPrinter::Error);
}

void TPrinter::Abort() {
    if (!painter_) return;
    if (printer_) printer_->abort();
    canvas_.reset();
    painter_->end();
    painter_.reset();
}

bool CanPrint() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

}  // namespace lumora
