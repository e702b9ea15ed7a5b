#pragma once
// Drawing: TCanvas with its TFont, TPen and TBrush, TBitmap, rectangles and colours, over
// QPainter. A canvas draws on a QImage (a TBitmap's), on a widget (inside its paint event), on a
// printer, or through a painter someone else has begun. Coordinates are device pixels; font
// sizes are points, scaled by the device's resolution, so a printer canvas at 600 dpi draws
// text as large as a screen one at 96 dpi would on paper.
//
// GDI rules kept: rectangles and ellipses cover Left..Right-1 and Top..Bottom-1; a solid brush
// also fills the background of text; TextOut moves the pen position to the end of the text.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/AnsiString.h"

class QPaintDevice;

namespace lumora {

// Colours as the stations write them: 0x00BBGGRR.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
// System colours (0xFF0000nn), drawn as a classic desktop scheme would.
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);
inline constexpr TColor clHighlight = static_cast<TColor>(0xFF00000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000E);
inline constexpr TColor clNone = 0x1FFFFFFF;

QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
TColor RGB(int r, int g, int b);

struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

struct TSize {
    int cx = 0, cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles: Style << fsBold, Style.Contains(fsItalic).
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle s : styles) bits_ |= Bit(s);
    }
    bool Contains(TFontStyle s) const { return (bits_ & Bit(s)) != 0; }
    bool Empty() const { return bits_ == 0; }
    TFontStyles& operator<<(TFontStyle s) { bits_ |= Bit(s); return *this; }
    TFontStyles& operator>>(TFontStyle s) { bits_ &= ~Bit(s); return *this; }
    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;

private:
    static unsigned Bit(TFontStyle s) { return 1u << static_cast<unsigned>(s); }
    unsigned bits_ = 0;
};

inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int EASTEUROPE_CHARSET = 238;

class TFont {
public:
    AnsiString Name() const { return FName; }
    void SetName(const AnsiString& v) { FName = v; }
    int Size() const { return FSize; }  // points
    void SetSize(int v) { FSize = v; }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(const TFontStyles& v) { FStyle = v; }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    // Kept and copied; the texts are converted from Windows-1250 whatever it says.
    int Charset() const { return FCharset; }
    void SetCharset(int v) { FCharset = v; }
    void Assign(const TFont* source) {
        if (source) *this = *source;
    }
    // The Qt font for a device (fonts missing here are substituted by fontconfig).
    QFont ToQFont() const;
    // Takes name, size in points and style from a Qt font (a font dialog's choice).
    void SetFromQFont(const QFont& font);
    // Text as this font shows it: a symbol font's characters become the Unicode symbols.
    QString Glyphs(const AnsiString& text) const;

private:
    AnsiString FName = "MS Sans Serif";
    int FSize = 8;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    int FCharset = DEFAULT_CHARSET;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v < 1 ? 1 : v; }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v) { FStyle = v; }
    void Assign(const TPen* source) {
        if (source) *this = *source;
    }
    QPen ToQPen() const;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v) { FStyle = v; }
    void Assign(const TBrush* source) {
        if (source) *this = *source;
    }
    QBrush ToQBrush() const;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TBitmap;

class TCanvas {
public:
    // Draws on a device (a QImage, a widget inside its paint event, a printer); the painter is
    // begun at the first drawing and ended by Release or destruction.
    explicit TCanvas(QPaintDevice* device);
    // Draws through a painter that someone else has begun and will end.
    explicit TCanvas(QPainter* painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont* Font() { return &FFont; }
    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }
    TPoint PenPos() const;
    void SetPenPos(TPoint p) {
        pendingText_.reset();
        FPenPos = p;
    }

    // Text.
    void TextOut(int x, int y, const AnsiString& text);
    void TextRect(const TRect& rect, int x, int y, const AnsiString& text);  // clipped to rect
    TSize TextExtent(const AnsiString& text);
    int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
    // A line's height does not depend on the text: no shaping needed.
    int TextHeight(const AnsiString&) { return Metrics().height(); }

    // Lines and shapes.
    void MoveTo(int x, int y) { SetPenPos(TPoint{x, y}); }
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void SetPixel(int x, int y, TColor color);
    TColor Pixel(int x, int y);  // clNone where the canvas has no image behind it

    // Bitmaps.
    void Draw(int x, int y, TBitmap* bitmap);
    void StretchDraw(const TRect& rect, TBitmap* bitmap);

    // Ends drawing (flushes to the device); the next drawing begins again.
    void Release();
    QPaintDevice* Device() const { return device_; }

private:
    QPainter* Begin();
    void UsePen(QPainter* p);
    void UseBrush(QPainter* p);
    QRectF Shape(int left, int top, int right, int bottom) const;
    // The metrics of the current font on the device, kept while font and device stay the same
    // (a report measures and draws thousands of texts in a handful of fonts).
    const QFontMetrics& Metrics();

    QPaintDevice* device_ = nullptr;
    QImage* image_ = nullptr;  // when the device is an image: lets Pixel read back
    std::unique_ptr<QPainter> own_;
    QPainter* painter_ = nullptr;
    std::unique_ptr<QFontMetrics> metrics_;
    QFont metricsFont_;
    QPaintDevice* metricsDevice_ = nullptr;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    mutable TPoint FPenPos;
    // After TextOut the pen stands at the text's end; the text's advance is measured only when
    // someone asks where the pen is (a report draws thousands of texts and asks for none).
    struct TPendingAdvance {
        QFontMetrics metrics;
        QString glyphs;
    };
    mutable std::unique_ptr<TPendingAdvance> pendingText_;
};

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    void SetSize(int w, int h);  // new pixels are white
    bool Empty() const { return image_.isNull(); }
    TCanvas* Canvas();
    bool LoadFromFile(const AnsiString& fileName);
    bool SaveToFile(const AnsiString& fileName);
    // The pixels, with everything drawn on the bitmap's canvas so far.
    const QImage& Image();
    void Assign(const QImage& image);

private:
    QImage image_;
    std::unique_ptr<TCanvas> canvas_;
};

}  // namespace lumora
