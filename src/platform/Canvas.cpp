/*
 * Maps the GDI-style colour, font, pen and brush values onto Qt and draws with them through a
 * QPainter. A TCanvas begins its own painter on the first drawing call and keeps it until Release,
 * or it borrows a painter that someone else has begun. Font metrics are cached per font and
 * device, and TextOut defers measuring its text until the pen position is read. A TBitmap owns a
 * QImage and a canvas that paints on that image. Every bitmap call that reads or replaces the
 * image first releases the canvas, so the drawing is flushed and no painter stays active on it.
 */
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <cstdlib>

namespace lumora {

// ---- colours -------------------------------------------------------------------------------

QColor ColorToQColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    const auto u = static_cast<std::uint32_t>(color);
    // A top byte of 0xFF marks a system colour: its low byte selects the scheme entry, and unknown
    // entries fall back to black.
    if ((u & 0xFF000000u) == 0xFF000000u) {
        switch (u & 0xFFu) {
            case 0x05: return QColor(255, 255, 255);  // window
            case 0x08: return QColor(0, 0, 0);        // window text
            case 0x0D: return QColor(0, 120, 215);    // highlight
            case 0x0E: return QColor(255, 255, 255);  // highlight text
            case 0x0F: return QColor(240, 240, 240);  // button face
            case 0x10: return QColor(160, 160, 160);  // button shadow
            default: return QColor(0, 0, 0);
        }
    }
    // Plain colours are read as 0x00BBGGRR: for example, 0x0000FF gives red 255, green 0, blue 0.
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

TColor QColorToColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

TColor RGB(int r, int g, int b) { return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

// ---- font, pen, brush ----------------------------------------------------------------------

namespace {
// The window-control symbol font is not on Linux: its check mark and cross come from a font
// that has the Unicode ones.
bool IsMarlett(const AnsiString& name) { return name.LowerCase() == "marlett"; }
}  // namespace

QFont TFont::ToQFont() const {
    // Qt takes the Qt font's size as positive points: -12 becomes 12, and 0 becomes 1.
    QFont f(IsMarlett(FName) ? QString("DejaVu Sans") : FName.ToQString());
    f.setPointSize(std::max(1, std::abs(FSize)));
    f.setBold(FStyle.Contains(fsBold));
    f.setItalic(FStyle.Contains(fsItalic));
    f.setUnderline(FStyle.Contains(fsUnderline));
    f.setStrikeOut(FStyle.Contains(fsStrikeOut));
    return f;
}

void TFont::SetFromQFont(const QFont& font) {
    FName = AnsiString::FromQString(font.family());
    // Uses the fractional size rounded to the nearest point when pointSize() is not positive: 7.6
    // gives 8.
    FSize = font.pointSize() > 0 ? font.pointSize() : static_cast<int>(font.pointSizeF() + 0.5);
    FStyle = TFontStyles();
    if (font.bold()) FStyle << fsBold;
    if (font.italic()) FStyle << fsItalic;
    if (font.underline()) FStyle << fsUnderline;
    if (font.strikeOut()) FStyle << fsStrikeOut;
}

QString TFont::Glyphs(const AnsiString& text) const {
    QString q = text.ToQString();
    if (IsMarlett(FName)) {
        for (QChar& c : q) {
            if (c == QLatin1Char('b')) c = QChar(0x2713);       // check mark
            else if (c == QLatin1Char('r')) c = QChar(0x2715);  // cross
        }
    }
    return q;
}

QPen TPen::ToQPen() const {
    // Indexed by the TPenStyle value, so the entries must follow that enum's order; psInsideFrame
    // draws as a solid line.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    QPen pen(ColorToQColor(FColor));
    pen.setWidth(FWidth);
    pen.setStyle(styles[FStyle]);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush TBrush::ToQBrush() const {
    // Indexed by the TBrushStyle value, so the entries must follow that enum's order.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern, Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(ColorToQColor(FColor), styles[FStyle]);
}

// ---- canvas --------------------------------------------------------------------------------

TCanvas::TCanvas(QPaintDevice* device) : device_(device) {
    // Only an image device can be read back by Pixel.
    if (device_ && device_->devType() == QInternal::Image) image_ = static_cast<QImage*>(device_);
}

TCanvas::TCanvas(QPainter* painter) : painter_(painter) {
    if (painter_) {
        device_ = painter_->device();
        if (device_ && device_->devType() == QInternal::Image) image_ = static_cast<QImage*>(device_);
    }
}

TCanvas::~TCanvas() { Release(); }

QPainter* TCanvas::Begin() {
    if (painter_) return painter_;
    // Returns null when there is no device, when another painter is already active on it, or when
    // the image is null; every drawing call then does nothing.
    if (!device_ || device_->paintingActive()) return nullptr;
    if (image_ && image_->isNull()) return nullptr;
    own_ = std::make_unique<QPainter>();
    if (!own_->begin(device_)) {
        own_.reset();
        return nullptr;
    }
    painter_ = own_.get();
    return painter_;
}

// Only a painter this canvas began itself is ended. A borrowed painter stays in use, and its owner
// ends it.
void TCanvas::Release() {
    if (own_) {
        own_->end();
        own_.reset();
        painter_ = nullptr;
    }
}

void TCanvas::UsePen(QPainter* p) { p->setPen(FPen.ToQPen()); }
void TCanvas::UseBrush(QPainter* p) { p->setBrush(FBrush.ToQBrush()); }

// Rectangle(0, 0, 10, 10) gives QRectF(0, 0, 9, 9), so a one-pixel outline covers pixels 0 to 9.
QRectF TCanvas::Shape(int left, int top, int right, int bottom) const {
    // The outline runs on the last pixel inside Right and Bottom.
    return QRectF(left, top, right - left - 1, bottom - top - 1);
}

const QFontMetrics& TCanvas::Metrics() {
    QPaintDevice* dev = device_ ? device_ : (painter_ ? painter_->device() : nullptr);
    const QFont font = FFont.ToQFont();
    // The metrics are rebuilt only when the font or the device differs from the last call;
    // otherwise the cached object is returned by reference.
    if (!metrics_ || dev != metricsDevice_ || font != metricsFont_) {
        metrics_ = std::make_unique<QFontMetrics>(dev ? QFontMetrics(font, dev) : QFontMetrics(font));
        metricsFont_ = font;
        metricsDevice_ = dev;
    }
    return *metrics_;
}

TSize TCanvas::TextExtent(const AnsiString& text) {
    const QFontMetrics& m = Metrics();
    return TSize{m.horizontalAdvance(FFont.Glyphs(text)), m.height()};
}

TPoint TCanvas::PenPos() const {
    if (pendingText_) {
        // Adds the advance of the last TextOut only once, then drops it: after TextOut(10, 5,
        // "ab") with an advance of 14, this returns (24, 5).
        FPenPos.x += pendingText_->metrics.horizontalAdvance(pendingText_->glyphs);
        pendingText_.reset();
    }
    return FPenPos;
}

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
    const QString glyphs = FFont.Glyphs(text);
    const QFontMetrics& m = Metrics();
    if (QPainter* p = Begin()) {
        if (FBrush.Style() == bsSolid)
            p->fillRect(QRect(x, y, m.horizontalAdvance(glyphs), m.height()), ColorToQColor(FBrush.Color()));
        // Uses the font that Metrics just cached, so drawing and measuring agree; the painter's
        // font is only changed when it differs.
        if (p->font() != metricsFont_) p->setFont(metricsFont_);
        p->setPen(ColorToQColor(FFont.Color()));
        p->drawText(QPointF(x, y + m.ascent()), glyphs);
    }
    FPenPos = TPoint{x, y};
    // Stores a copy of the metrics with the glyphs, so PenPos can measure later even if the font
    // has changed since.
    pendingText_ = std::make_unique<TPendingAdvance>(TPendingAdvance{m, glyphs});
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const AnsiString& text) {
    QPainter* p = Begin();
    if (!p) return;
    // Saving and restoring keeps the clip, font and pen of this call from affecting later drawing.
    // Unlike TextOut, TextRect leaves the pen position alone.
    p->save();
    const QRect clip(rect.Left, rect.Top, rect.Width(), rect.Height());
    p->setClipRect(clip);
    if (FBrush.Style() == bsSolid) p->fillRect(clip, ColorToQColor(FBrush.Color()));
    p->setFont(FFont.ToQFont());
    p->setPen(ColorToQColor(FFont.Color()));
    p->drawText(QPointF(x, y + QFontMetrics(p->font(), p->device()).ascent()), FFont.Glyphs(text));
    p->restore();
}

void TCanvas::LineTo(int x, int y) {
    if (QPainter* p = Begin()) {
        UsePen(p);
        // Reading PenPos first adds the advance of any pending TextOut, so a line drawn after text
        // starts where the text ended.
        const TPoint from = PenPos();
        p->drawLine(from.x, from.y, x, y);
    }
    // The pen moves even when nothing could be drawn.
    SetPenPos(TPoint{x, y});
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    QPainter* p = Begin();
    if (!p) return;
    UsePen(p);
    UseBrush(p);
    p->drawRect(Shape(left, top, right, bottom));
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    QPainter* p = Begin();
    if (!p) return;
    UsePen(p);
    UseBrush(p);
    p->drawEllipse(Shape(left, top, right, bottom));
}

void TCanvas::FillRect(const TRect& r) {
    if (QPainter* p = Begin()) p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), FBrush.ToQBrush());
}

void TCanvas::FrameRect(const TRect& r) {
    QPainter* p = Begin();
    if (!p) return;
    // The frame is drawn in the brush colour with a one-pixel pen, and it is not filled.
    p->setPen(QPen(ColorToQColor(FBrush.Color()), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(Shape(r.Left, r.Top, r.Right, r.Bottom));
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    QPainter* p = Begin();
    if (!p || points.empty()) return;
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.x, pt.y);
    UsePen(p);
    UseBrush(p);
    p->drawPolygon(poly);
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    QPainter* p = Begin();
    if (!p || points.empty()) return;
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.x, pt.y);
    UsePen(p);
    p->drawPolyline(poly);
    // The pen moves to the last point only when the polyline was drawn.
    SetPenPos(points.back());
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    if (QPainter* p = Begin()) {
        p->setPen(QPen(ColorToQColor(color), 1));
        p->drawPoint(x, y);
    }
}

TColor TCanvas::Pixel(int x, int y) {
    // Returns clNone for non-image devices and for points outside the image.
    if (!image_ || !image_->valid(x, y)) return clNone;
    return QColorToColor(image_->pixelColor(x, y));
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    // Image() releases the source bitmap's own canvas first, so what was drawn on it is included.
    const QImage& img = bitmap->Image();
    if (QPainter* p = Begin()) p->drawImage(QPoint(x, y), img);
}

void TCanvas::StretchDraw(const TRect& r, TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    const QImage& img = bitmap->Image();
    if (QPainter* p = Begin()) {
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), img);
        p->restore();
    }
}

// ---- bitmap --------------------------------------------------------------------------------

TBitmap::TBitmap() = default;
// Ends the canvas's painter before the image it paints on is destroyed.
TBitmap::~TBitmap() { canvas_.reset(); }

void TBitmap::SetSize(int w, int h) {
    // The canvas is released before the image is replaced. It keeps pointing at the image_ member
    // itself, so it stays valid after the move-assign below.
    if (canvas_) canvas_->Release();
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == Width() && h == Height()) return;
    QImage next(w, h, QImage::Format_RGB32);
    next.fill(Qt::white);
    // Old pixels are copied to the top-left corner. Growing 10×10 to 20×10 keeps them and leaves
    // columns 10 to 19 white.
    if (!image_.isNull() && w > 0 && h > 0) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
}

TCanvas* TBitmap::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>(&image_);
    return canvas_.get();
}

const QImage& TBitmap::Image() {
    if (canvas_) canvas_->Release();
    return image_;
}

bool TBitmap::LoadFromFile(const AnsiString& fileName) {
    if (canvas_) canvas_->Release();
    QImage loaded;
    // On failure the current image is kept unchanged.
    if (!loaded.load(fileName.ToQString())) return false;
    // Converting to RGB32 gives every loaded image the same pixel format as one made by SetSize.
    image_ = loaded.convertToFormat(QImage::Format_RGB32);
    return true;
}

// The file is always written as BMP, whatever its extension; Image() flushes the canvas first.
bool TBitmap::SaveToFile(const AnsiString& fileName) { return Image().save(fileName.ToQString(), "BMP"); }

void TBitmap::Assign(const QImage& image) {
    if (canvas_) canvas_->Release();
    image_ = image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace lumora
