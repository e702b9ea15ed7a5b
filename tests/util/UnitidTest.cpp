// TUnitID: splitting identity texts, the project-file key, asking an instrument over a line port,
// and where Paint puts what. With it, the drawing layer it paints through.
#include <gtest/gtest.h>

#include <QImage>
#include <QSocketNotifier>

#include "TestSupport.h"
#include "core/Pty.h"
#include "inifile/Inifilesa.h"
#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Palette.h"
#include "serial/LineCom.h"
#include "util/Unitid.h"

using namespace lumora;
using lumora::sim::TPty;

namespace {

// Expected values of the four identity fields, in the order ExpectFields compares them with Nazwa,
// Typ, NumerSeryjny and Software.
struct Fields {
    const char* nazwa;
    const char* typ;
    const char* sn;
    const char* software;
};

// Checks all four fields and appends `what` to each failure message, so a failing row of a
// table-driven loop can be identified.
void ExpectFields(const TUnitID& id, const Fields& f, const std::string& what) {
    EXPECT_EQ(id.Nazwa(), f.nazwa) << what;
    EXPECT_EQ(id.Typ(), f.typ) << what;
    EXPECT_EQ(id.NumerSeryjny(), f.sn) << what;
    EXPECT_EQ(id.Software(), f.software) << what;
}

TEST(UnitIdTest, IdentityTextsAreSplitIntoFourFields) {
    // Fields are split at commas and trimmed. Short texts repeat their last field into the rest:
    // "A,B" gives A, B, B, B. Long texts keep everything after the third comma in the fourth
    // field: "A,B,C,D,E,F" gives "D,E,F" as Software. An empty text gives four empty fields.
    // LoadBinary returns 1 for every row, including the empty one.
    const struct { const char* text; Fields fields; } cases[] = {
        {"MAKER, MODEL, 123456, 1.7", {"MAKER", "MODEL", "123456", "1.7"}},
        {"  MAKER ,MODEL,  SN ,  FW  ", {"MAKER", "MODEL", "SN", "FW"}},
        {"ABC", {"ABC", "ABC", "ABC", "ABC"}},
        {"A,B", {"A", "B", "B", "B"}},
        {"A,B,C", {"A", "B", "C", "C"}},
        {"A,B,C,D,E,F", {"A", "B", "C", "D,E,F"}},
        {",,,", {"", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const auto& k : cases) {
        TUnitID id;
        EXPECT_EQ(id.LoadBinary(k.text), 1);
        ExpectFields(id, k.fields, k.text);
    }
    TUnitID id;
    id.LoadBinary("MAKER, MODEL, 123456, 1.7");
    EXPECT_EQ(id.FID(), "MAKER, MODEL, 123456, 1.7");
    // FID joins the fields with ", ", and ID is the same text that SaveBinary produces.
    EXPECT_EQ(id.ID(), id.SaveBinary());
    id.Clear();
    // After Clear, FID is just the three separators between four empty fields.
    EXPECT_EQ(id.FID(), ", , , ");
    TUnitID fresh;
    ExpectFields(fresh, {"", "", "", ""}, "new");
}

// Save stores the joined identity as one string under the key unit_id. The test saves under the
// section "Step3" and reads it back under "step3".
TEST(UnitIdTest, SaveAndLoadThroughTheIniStore) {
    test::TTempCwd cwd;
    const AnsiString file(cwd.File("p.kvt"));
    {
        TIniFileSA ini(file);
        TUnitID id;
        id.SetNazwa("Zakład"_ansi);
        id.SetTyp("M45");
        id.SetNumerSeryjny("0");
        id.SetSoftware("2.1");
        EXPECT_EQ(id.Save(&ini, "Step3"), 1);
    }
    TIniFileSA ini(file);
    EXPECT_EQ(ini.ReadString("step3", "unit_id", ""), "Zakład, M45, 0, 2.1"_ansi);
    TUnitID id;
    EXPECT_EQ(id.Load(&ini, "Step3"), 1);
    EXPECT_EQ(id.Nazwa(), "Zakład"_ansi);
    EXPECT_EQ(id.Typ(), "M45");
    EXPECT_EQ(id.NumerSeryjny(), "0");
    EXPECT_EQ(id.Software(), "2.1");
    // A missing section still makes Load return 1, and it fills the fields with placeholder
    // defaults instead of keeping the earlier values.
    EXPECT_EQ(id.Load(&ini, "NoSuchStep"), 1);
    ExpectFields(id, {"noname", "notyp", "noS/N", "noSoftware"}, "default");
}

// An instrument on a pseudo-terminal answering "*IDN?" with scripted lines.
class UnitIdPortTest : public ::testing::Test {
protected:
    // COM7 is mapped onto the pseudo-terminal, so the port's Open reaches it. The notifier's
    // handler keeps appending the far side's bytes until the full "*IDN?\r\n" query has arrived.
    // It then clears the buffer and writes the scripted answer, or nothing when the answer is
    // empty.
    void SetUp() override {
        pty.MapToCom(7);
        port.SetTimeOut(200);
        ASSERT_EQ(port.Open("COM7"), 1);
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] {
            heard += pty.ReadAvailable();
            if (heard.find("*IDN?\r\n") != std::string::npos) {
                heard.clear();
                if (!answer.empty()) pty.Write(answer);
            }
        });
    }
    TPty pty;
    TLineCom port;
    // It needs pty.FarFd(), so it must stay declared after pty. Members are initialised in
    // declaration order.
    QSocketNotifier notifier{pty.FarFd(), QSocketNotifier::Read};
    // Holds bytes across partial reads, so a query split over several notifications is still
    // recognised.
    std::string heard;
    std::string answer;
};

TEST_F(UnitIdPortTest, ReadIdAsksTheInstrument) {
    TUnitID id;
    id.LoadBinary("old, old, old, old");
    // The cases show how ReadID handles answers. Silence and the "?>" or "!>" prompts keep the old
    // fields. A "=>" line after the identity is consumed. Anything beyond that stays in the port's
    // buffer, which `left` counts.
    const struct { const char* answer; Fields fields; int left; } cases[] = {
        {"", {"old", "old", "old", "old"}, 0},                                    // silence
        {"?>\r\n", {"old", "old", "old", "old"}, 0},                              // error prompts
        {"!>\r\n", {"old", "old", "old", "old"}, 0},
        {"MAKER, MODEL, 42, 3.0\r\n", {"MAKER", "MODEL", "42", "3.0"}, 0},
        {"M2,T2,S2,F2\r\n=>\r\n", {"M2", "T2", "S2", "F2"}, 0},               // the prompt line is skipped
        {"M3,T3,S3,F3\r\n=>\r\nextra\r\n", {"M3", "T3", "S3", "F3"}, 1},      // one line only
    };
    for (const auto& k : cases) {
        answer = k.answer;
        // A stale line is sent both ways before each query. WaitFor lets the event loop deliver
        // it. The expected fields show that ReadID never takes that pending line as the identity.
        port.WriteLine("stale");
        pty.Write("stale\r\n");
        WaitFor(30);
        // ReadID returns the object itself, whatever the answer.
        EXPECT_EQ(id.ReadID(&port), &id);
        ExpectFields(id, k.fields, k.answer);
        EXPECT_EQ(port.GetLineToRead(), k.left) << k.answer;
        // Empties the port's buffers so the next case starts without leftover lines.
        port.ClearBuffors();
    }
    // With no port, ReadID changes nothing and still returns the object.
    EXPECT_EQ(id.ReadID(nullptr), &id);
}

// ---- drawing -------------------------------------------------------------------------------

QImage WhiteImage(int w, int h) {
    // Filled white so that Inked can treat any other pixel as ink.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// The box around every pixel that is not white.
QRect Inked(const QImage& img) {
    // Starts as a null rectangle, and uniting with a null rectangle yields the other operand. An
    // all-white image therefore gives a null box, which isEmpty reports as empty.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

// Italic, so the tests can see whether Paint leaves the caller's font style alone.
TFont TestFont() {
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetSize(10);
    f.SetColor(clBlack);
    f.SetStyle(TFontStyles{fsItalic});
    return f;
}

class UnitIdPaintTest : public ::testing::Test {
protected:
    void SetUp() override { id.LoadBinary("MAKER, MODEL, 4711, 1.2"); }
    // The pieces drawn by hand, each in its style, one after the other or one label and value per line.
    QImage Expected(const std::vector<std::pair<std::string, bool>>& pieces, bool oneLine) {
        QImage img = WhiteImage(700, 120);
        TCanvas c(&img);
        TFont font = TestFont();
        c.Font()->Assign(&font);
        int x = 10, y = 5;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            c.Font()->SetStyle(pieces[i].second ? TFontStyles{fsBold} : TFontStyles{});
            c.TextOut(x, y, AnsiString(pieces[i].first));
            const TSize s = c.TextExtent(AnsiString(pieces[i].first));
            if (oneLine || !pieces[i].second) {
                x += s.cx;
            } else {
                x = 10;
                y += s.cy;
            }
        }
        // Ends the canvas's drawing on img before the image is returned for comparison.
        c.Release();
        return img;
    }
    TUnitID id;
};

// rect starts with Bottom 0. Paint writes the height it used back into rect, so rect works as both
// input and output.
TEST_F(UnitIdPaintTest, OneLineDrawsLabelsRegularAndValuesBold) {
    QImage img = WhiteImage(700, 120);
    TCanvas canvas(&img);
    TFont font = TestFont();
    TRect rect = Rect(10, 5, 600, 0);
    EXPECT_EQ(id.Paint(&canvas, rect, &font, true), 1);
    canvas.Release();
    EXPECT_EQ(img, Expected({{"Name: ", false}, {"MAKER; ", true}, {"Typ: ", false}, {"MODEL; ", true},
                             {"S/N: ", false}, {"4711; ", true}, {"Software: ", false}, {"1.2; ", true}},
                            true));
    TCanvas measure(&img);
    measure.Font()->Assign(&font);
    measure.Font()->SetStyle(TFontStyles{fsBold});
    // With Top 5, Bottom becomes 5 plus the height of one bold line.
    EXPECT_EQ(rect.Bottom, 5 + measure.TextHeight("1.2; "));
    const QRect ink = Inked(img);
    EXPECT_GE(ink.left(), 10);
    EXPECT_GE(ink.top(), 5);
    // Bottom is exclusive, so no ink may reach it.
    EXPECT_LT(ink.bottom(), rect.Bottom);
    // The caller's font is left as it was.
    EXPECT_TRUE(font.Style().Contains(fsItalic));

    // Size: the whole line in bold, serial number included.
    const TSize size = id.Size(&measure, &font, true);
    // Size measures the whole line in bold, labels included. It can only be as wide as the mixed
    // drawing or wider, which the next check relies on.
    EXPECT_EQ(size, measure.TextExtent("Name: MAKER; Typ: MODEL; S/N: 4711; Software: 1.2; "));
    EXPECT_GE(size.cx, ink.right() - 10);
}

TEST_F(UnitIdPaintTest, ASerialNumberOfZeroIsLeftOut) {
    // A serial number of "0" drops both the "S/N: " label and its value.
    id.SetNumerSeryjny("0");
    QImage img = WhiteImage(700, 120);
    TCanvas canvas(&img);
    TFont font = TestFont();
    TRect rect = Rect(10, 5, 600, 0);
    id.Paint(&canvas, rect, &font, true);
    canvas.Release();
    EXPECT_EQ(img, Expected({{"Name: ", false}, {"MAKER; ", true}, {"Typ: ", false}, {"MODEL; ", true},
                             {"Software: ", false}, {"1.2; ", true}},
                            true));
}

TEST_F(UnitIdPaintTest, FourLinesStackLabelAndValue) {
    QImage img = WhiteImage(700, 120);
    TCanvas canvas(&img);
    TFont font = TestFont();
    TRect rect = Rect(10, 5, 600, 0);
    id.Paint(&canvas, rect, &font, false);
    canvas.Release();
    EXPECT_EQ(img, Expected({{"Name: ", false}, {"MAKER", true}, {"Typ: ", false}, {"MODEL", true},
                             {"S/N: ", false}, {"4711", true}, {"Software: ", false}, {"1.2", true}},
                            false));
    TCanvas measure(&img);
    // Called before the measuring canvas gets the font, so Size must take its font from the
    // argument.
    const TSize size = id.Size(&measure, &font, false);
    EXPECT_EQ(size.cy, rect.Bottom - rect.Top);
    measure.Font()->Assign(&font);
    measure.Font()->SetStyle(TFontStyles{fsBold});
    // Four rows, each as high as a bold line, with no "; " separators in this mode.
    EXPECT_EQ(size.cy, 4 * measure.TextHeight("X"));
    const QRect ink = Inked(img);
    EXPECT_LE(ink.right(), 10 + size.cx);
    EXPECT_LT(ink.bottom(), rect.Bottom);
}

// ---- the drawing layer ---------------------------------------------------------------------

TEST(CanvasTest, ShapesCoverLeftTopToRightBottomExclusive) {
    // Rectangle and FillRect cover right and bottom exclusively. (5,5)–(15,12) inks x 5..14 and y
    // 5..11, and (20,20)–(30,25) inks x 20..29 and y 20..24. Together they give the ink box
    // (5,5)–(29,24).
    QImage img = WhiteImage(40, 40);
    TCanvas c(&img);
    c.Brush()->SetColor(clRed);
    c.Pen()->SetColor(clBlue);
    c.Rectangle(5, 5, 15, 12);
    c.Brush()->SetColor(clLime);
    c.FillRect(Rect(20, 20, 30, 25));
    c.Release();
    EXPECT_EQ(Inked(img), QRect(QPoint(5, 5), QPoint(29, 24)));
    EXPECT_EQ(c.Pixel(5, 5), clBlue);      // outline
    EXPECT_EQ(c.Pixel(14, 11), clBlue);    // last pixel inside right and bottom
    EXPECT_EQ(c.Pixel(15, 12), clWhite);
    EXPECT_EQ(c.Pixel(8, 8), clRed);       // filled with the brush
    EXPECT_EQ(c.Pixel(20, 20), clLime);
    EXPECT_EQ(c.Pixel(29, 24), clLime);
    EXPECT_EQ(c.Pixel(30, 25), clWhite);
    // Reading outside the image yields clNone.
    EXPECT_EQ(c.Pixel(-1, 0), clNone);

    QImage img2 = WhiteImage(40, 40);
    TCanvas e(&img2);
    e.Brush()->SetStyle(bsClear);
    e.Pen()->SetWidth(1);
    e.Ellipse(0, 0, 21, 21);
    e.MoveTo(30, 0);
    e.LineTo(30, 10);
    e.Release();
    // With no pen colour set on this canvas, the outline and the line are drawn in black.
    EXPECT_EQ(e.Pixel(10, 10), clWhite);  // a clear brush leaves the inside
    EXPECT_EQ(e.Pixel(10, 0), clBlack);
    EXPECT_EQ(e.Pixel(30, 5), clBlack);
    // LineTo leaves the pen position at its end point.
    EXPECT_EQ(e.PenPos(), Point(30, 10));
}

// TextOut with a solid brush fills the text's extent with the brush colour. A clear brush fills
// nothing. Either way, the pen ends at the text's right edge at the same y.
TEST(CanvasTest, TextOutFillsItsBackgroundWithASolidBrushAndMovesThePen) {
    QImage img = WhiteImage(200, 40);
    TCanvas c(&img);
    c.Font()->SetName("DejaVu Sans");
    c.Font()->SetSize(12);
    c.Brush()->SetColor(clYellow);
    const TSize s = c.TextExtent("Ab");
    c.TextOut(10, 5, "Ab");
    EXPECT_EQ(c.PenPos(), Point(10 + s.cx, 5));
    c.Brush()->SetStyle(bsClear);
    c.TextOut(100, 5, "Ab");
    c.Release();
    EXPECT_EQ(c.Pixel(10, 5), clYellow);
    EXPECT_EQ(c.Pixel(10 + s.cx - 1, 5 + s.cy - 1), clYellow);
    EXPECT_EQ(c.Pixel(10 + s.cx, 5), clWhite);
    EXPECT_EQ(c.Pixel(100, 5), clWhite);
    // Point sizes scale with the device: a 600 dpi page draws 12 pt text 6.25 times as high.
    QImage page = WhiteImage(10, 10);
    // 23622 dots per metre is 600 dpi. The expected 6.25 is 600/96, the ratio to Qt's default of
    // about 96 dpi.
    page.setDotsPerMeterX(23622);
    page.setDotsPerMeterY(23622);
    TCanvas p(&page);
    p.Font()->SetName("DejaVu Sans");
    p.Font()->SetSize(12);
    EXPECT_NEAR(static_cast<double>(p.TextHeight("Ab")) / s.cy, 6.25, 0.5);
}

TEST(CanvasTest, SymbolFontChecksAndCrossesComeFromAFontThatHasThem) {
    // This lambda either draws `text` through the canvas in the named font, or paints `unicode` in
    // DejaVu Sans with a QPainter. The QPainter places the baseline one ascent below y = 5, so its
    // top edge matches TextOut's top-left placement.
    auto Draw = [](const char* fontName, const AnsiString& text, const QString& unicode) {
        QImage img = WhiteImage(60, 40);
        TCanvas c(&img);
        c.Font()->SetName(fontName);
        c.Font()->SetSize(14);
        if (unicode.isEmpty()) {
            c.TextOut(5, 5, text);
        } else {
            c.Release();
            QPainter p(&img);
            QFont f("DejaVu Sans");
            f.setPointSize(14);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QPointF(5, 5 + QFontMetrics(f, &img).ascent()), unicode);
        }
        c.Release();
        return img;
    };
    const QImage check = Draw("Marlett", "b", QString());
    EXPECT_EQ(check, Draw("", "", QString(QChar(0x2713))));
    EXPECT_EQ(Draw("Marlett", "r", QString()), Draw("", "", QString(QChar(0x2715))));
    // The mapping applies only to that font name. The same letter in DejaVu Sans draws
    // differently.
    EXPECT_NE(check, Draw("DejaVu Sans", "b", QString()));
    EXPECT_FALSE(Inked(check).isEmpty());
}

TEST(CanvasTest, BitmapsDrawAndStretch) {
    TBitmap bmp;
    EXPECT_TRUE(bmp.Empty());
    bmp.SetSize(4, 2);
    bmp.Canvas()->Brush()->SetColor(clRed);
    // The 4×2 bitmap is split at column 2.
    bmp.Canvas()->FillRect(Rect(0, 0, 2, 2));  // left half red, right half white
    QImage img = WhiteImage(40, 40);
    TCanvas c(&img);
    // Draw copies pixel for pixel: (1,1) is bitmap column 0, which is red, and (4,2) is column 3,
    // which is white.
    c.Draw(1, 1, &bmp);
    // The stretch maps 4 columns onto 20 pixels, 5 per column, so x 10..19 is red and x 20..29 is
    // white. x = 30 falls outside the target rectangle.
    c.StretchDraw(Rect(10, 10, 30, 20), &bmp);
    c.Release();
    EXPECT_EQ(c.Pixel(1, 1), clRed);
    EXPECT_EQ(c.Pixel(4, 2), clWhite);
    EXPECT_EQ(c.Pixel(12, 15), clRed);
    EXPECT_EQ(c.Pixel(28, 15), clWhite);
    EXPECT_EQ(c.Pixel(30, 15), clWhite);

    test::TTempCwd cwd;
    ASSERT_TRUE(bmp.SaveToFile(AnsiString(cwd.File("logo.bmp"))));
    TBitmap loaded;
    ASSERT_TRUE(loaded.LoadFromFile(AnsiString(cwd.File("logo.bmp"))));
    EXPECT_EQ(loaded.Width(), 4);
    EXPECT_EQ(loaded.Image(), bmp.Image());
    // Loading a missing file returns false.
    EXPECT_FALSE(loaded.LoadFromFile("no-such.bmp"));
}

TEST(CanvasTest, ColoursAreBlueGreenRed) {
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 128));
    EXPECT_EQ(ColorToQColor(clWindow), QColor(255, 255, 255));
    EXPECT_EQ(QColorToColor(QColor(1, 2, 3)), RGB(1, 2, 3));
    // TColor packs red in the low byte: RGB(1,2,3) is 0x030201.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
    // clNone maps to a fully transparent QColor.
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
}

TEST(UnitIdTest, RegistersOnThePelvanePage) {
    // Registration puts TUnitID into the palette, on the page "Pelvane".
    Unitid::Register();
    const TComponentClass* cls = TPalette::Instance().Find("TUnitID");
    ASSERT_NE(cls, nullptr);
    const auto classes = TPalette::Instance().ClassesOn("Pelvane");
    EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString("TUnitID")), classes.end());
    TComponent owner;
    auto* id = qobject_cast<TUnitID*>(cls->Create(&owner));
    ASSERT_NE(id, nullptr);
    // Properties set through Qt's property system convert UTF-8 QString values into the AnsiString
    // fields, and ID reflects the joined fields.
    id->setProperty("Nazwa", QString::fromUtf8("Łódź"));
    EXPECT_EQ(id->Nazwa(), "Łódź"_ansi);
    EXPECT_EQ(id->property("ID").toString(), QString::fromUtf8("Łódź, , , "));
}

}  // namespace
