/*
 * A QPaintDevice whose paint engine does not rasterize anything. Instead it appends a TDrawn
 * record for each text item, line, pixmap and image it receives, tagged with the current page
 * number, and silently drops polygons and rectangles. The device reports an A4 page at 600 dpi, so
 * QPainter and font metrics lay things out as they would for a printer of that resolution. A test
 * paints through a painter on it, calls NewPage between pages, and then reads the records back
 * through Drawn, TextItems, Joined or Texts. The engine keeps a pointer back to the device and
 * writes straight into its private record list and page counter.
 */
#pragma once
// A page surface at 600 dpi (A4) that records what is drawn on it: every text with its box and
// font, every line with its pen width, every image, and where each page starts.

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <string>
#include <vector>

namespace lumora::test {

// Holds one record per drawing call. Fields that do not apply to a kind keep their defaults: empty
// text, a default font, zero pen width and origin points.
struct TDrawn {
    enum Kind { Text, Line, Image } kind;
    int page = 1;
    std::string text;  // UTF-8
    QRectF box;        // a text's box (top-left at its top), a line's bounds, an image's target
    QFont font;
    qreal penWidth = 0;
    QPointF at;  // a text's baseline origin, a line's start
    QPointF to;  // a line's end
};

class TRecordingDevice : public QPaintDevice {
public:
    // These sizes are A4, 210×297 mm, at 600 dpi to within one pixel; for example, 210 / 25.4 ×
    // 600 is about 4960.6.
    static constexpr int Width = 4960, Height = 7016, Dpi = 600;

    TRecordingDevice() : engine_(this) {}
    ~TRecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return const_cast<TEngine*>(&engine_); }
    // Only advances the counter, so every record drawn afterwards carries the next page number.
    bool NewPage() {
        ++page_;
        return true;
    }
    const std::vector<TDrawn>& Drawn() const { return drawn_; }
    int Pages() const { return page_; }
    // Every text, in the order drawn.
    std::vector<TDrawn> TextItems() const {
        std::vector<TDrawn> out;
        for (const auto& d : drawn_)
            if (d.kind == TDrawn::Text) out.push_back(d);
        return out;
    }
    // The texts joined by "|".
    std::string Joined() const {
        std::string out;
        for (const auto& d : TextItems()) out += (out.empty() ? "" : "|") + d.text;
        return out;
    }
    // Matches the whole text exactly, not a substring, and keeps drawing order.
    std::vector<TDrawn> Texts(const std::string& text) const {
        std::vector<TDrawn> out;
        for (const auto& d : drawn_)
            if (d.kind == TDrawn::Text && d.text == text) out.push_back(d);
        return out;
    }

protected:
    // QPainter and QFontMetricsF ask these values, so text widths and ascents come out in 600 dpi
    // device pixels; any metric not listed answers 0.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return Width;
            case PdmHeight: return Height;
            case PdmWidthMM: return 210;
            case PdmHeightMM: return 297;
            case PdmNumColors: return 0x7fffffff;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return Dpi;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return 0;
        }
    }

private:
    class TEngine : public QPaintEngine {
    public:
        explicit TEngine(TRecordingDevice* device) : QPaintEngine(QPaintEngine::AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        // Only the pen is tracked, because drawLines reads pen_ for each line's width; brush, font
        // and transform changes are ignored.
        void updateState(const QPaintEngineState& s) override {
            if (s.state() & QPaintEngine::DirtyPen) pen_ = s.pen();
        }
        // The box is rebuilt from the baseline origin: top is baseline minus the font's ascent
        // measured on this device, and height is the font height. Example: a baseline at y 500
        // with ascent 80 gives a top of 420.
        void drawTextItem(const QPointF& p, const QTextItem& ti) override {
            const QFontMetricsF m(ti.font(), device_);
            device_->drawn_.push_back({TDrawn::Text, device_->page_, ti.text().toStdString(),
                                       QRectF(p.x(), p.y() - m.ascent(), ti.width(), m.height()), ti.font(), 0, p, {}});
        }
        // Each line becomes its own record. The box is normalized, so a line drawn right to left
        // or bottom to top still gets a positive width and height.
        void drawLines(const QLineF* lines, int n) override {
            for (int i = 0; i < n; ++i)
                device_->drawn_.push_back({TDrawn::Line, device_->page_, {}, QRectF(lines[i].p1(), lines[i].p2()).normalized(),
                                           QFont(), pen_.widthF(), lines[i].p1(), lines[i].p2()});
        }
        // Integer lines are converted and passed one at a time through the floating-point
        // overload, so both paths record the same way.
        void drawLines(const QLine* lines, int n) override {
            for (int i = 0; i < n; ++i) {
                const QLineF l(lines[i]);
                drawLines(&l, 1);
            }
        }
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { Picture(r); }
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { Picture(r); }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}

    private:
        // Images keep only their target rectangle; the pixels themselves are not stored.
        void Picture(const QRectF& r) { device_->drawn_.push_back({TDrawn::Image, device_->page_, {}, r, QFont(), 0, {}, {}}); }
        TRecordingDevice* device_;
        QPen pen_;
    };

    TEngine engine_;
    std::vector<TDrawn> drawn_;
    // Pages count from 1, so a device with no NewPage call reports one page.
    int page_ = 1;
};

}  // namespace lumora::test
