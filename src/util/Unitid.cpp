#include "util/Unitid.h"

#include <algorithm>

#include "inifile/Inifilesa.h"
#include "platform/Palette.h"
#include "serial/LineCom.h"

namespace lumora {

namespace {
const char* const kLabels[4] = {"Name: ", "Typ: ", "S/N: ", "Software: "};

TFontStyles Regular() { return TFontStyles(); }
TFontStyles Bold() { return TFontStyles{fsBold}; }
}  // namespace

TUnitID::TUnitID(TComponent* AOwner) : TComponent(AOwner) {}

AnsiString TUnitID::FID() const { return FNazwa + ", " + FTyp + ", " + FNumerSeryjny + ", " + FSoftware; }

void TUnitID::Clear() {
    FNazwa = FTyp = FNumerSeryjny = FSoftware = AnsiString();
}

void TUnitID::Split(const AnsiString& text) {
    AnsiString rest = text;
    AnsiString* fields[3] = {&FNazwa, &FTyp, &FNumerSeryjny};
    for (AnsiString* field : fields) {
        const int comma = rest.Pos(",");
        if (comma > 0) {
            *field = rest.SubString(1, comma - 1).Trim();
            rest.Delete(1, comma);
        } else {
            // No comma left: the whole text, which stays for the fields after it.
            *field = rest.Trim();
        }
    }
    FSoftware = rest.Trim();
}

TUnitID* TUnitID::ReadID(TLineCom* port) {
    if (!port) return this;
    port->ClearBuffors();
    const AnsiString reply = port->WriteReadLine("*IDN?");
    if (reply.IsEmpty() || reply.Pos("?>") > 0 || reply.Pos("!>") > 0) return this;
    Split(reply);
    // Instruments with a prompt send it right after the answer. The answer is taken as soon as
    // it is complete, so the prompt may still be on the line: when its first character comes
    // within two characters' time, the rest of it is given its line time. An instrument without
    // a prompt costs those two characters' time.
    port->ReadFollowingLine(4);
    return this;
}

AnsiString TUnitID::SaveBinary() const { return FID(); }

int TUnitID::LoadBinary(const AnsiString& text) {
    Split(text);
    return 1;
}

int TUnitID::Save(TIniFileSA* ini, const AnsiString& section) {
    if (ini) ini->WriteString(section, "Unit_ID", FID());
    return 1;
}

int TUnitID::Load(TIniFileSA* ini, const AnsiString& section) {
    return LoadBinary(ini ? ini->ReadString(section, "Unit_ID", DefaultID) : AnsiString(DefaultID));
}

int TUnitID::Paint(TCanvas* canvas, TRect& rect, TFont* font, bool oneLine) {
    if (!canvas) return 1;
    canvas->Font()->Assign(font);
    auto Draw = [&](int x, int y, const AnsiString& text, bool bold) {
        canvas->Font()->SetStyle(bold ? Bold() : Regular());
        canvas->TextOut(x, y, text);
        return canvas->TextExtent(text);
    };
    const AnsiString values[4] = {FNazwa, FTyp, FNumerSeryjny, FSoftware};
    if (oneLine) {
        int x = rect.Left;
        int height = 0;
        for (int i = 0; i < 4; ++i) {
            if (i == 2 && FNumerSeryjny == "0") continue;  // no serial number to show
            x += Draw(x, rect.Top, kLabels[i], false).cx;
            const TSize v = Draw(x, rect.Top, values[i] + "; ", true);
            x += v.cx;
            height = v.cy;
        }
        rect.Bottom = rect.Top + height;
        return 1;
    }
    int y = rect.Top;
    for (int i = 0; i < 4; ++i) {
        const int labelWidth = Draw(rect.Left, y, kLabels[i], false).cx;
        y += Draw(rect.Left + labelWidth, y, values[i], true).cy;
    }
    rect.Bottom = y;
    return 1;
}

TSize TUnitID::Size(TCanvas* canvas, TFont* font, bool oneLine) {
    if (!canvas) return TSize{};
    canvas->Font()->Assign(font);
    if (oneLine) {
        canvas->Font()->SetStyle(Bold());
        return canvas->TextExtent(AnsiString(kLabels[0]) + FNazwa + "; " + kLabels[1] + FTyp + "; " + kLabels[2] +
                                  FNumerSeryjny + "; " + kLabels[3] + FSoftware + "; ");
    }
    // Four lines, each a regular label and its bold value: the widest line by the sum of the
    // values' heights, as Paint lays them out.
    const AnsiString values[4] = {FNazwa, FTyp, FNumerSeryjny, FSoftware};
    TSize size;
    for (int i = 0; i < 4; ++i) {
        canvas->Font()->SetStyle(Regular());
        const int label = canvas->TextWidth(kLabels[i]);
        canvas->Font()->SetStyle(Bold());
        const TSize value = canvas->TextExtent(values[i]);
        size.cx = std::max(size.cx, label + value.cx);
        size.cy += value.cy;
    }
    return size;
}

namespace Unitid {
void Register() { RegisterComponents<TUnitID>("Pelvane"); }
}  // namespace Unitid

}  // namespace lumora
