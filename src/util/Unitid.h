#pragma once
// TUnitID: the identity of one instrument (maker, model, serial number, firmware), read with
// "*IDN?" over a line port, kept in project files under "Unit_ID" and drawn in reports.

#include "platform/AnsiString.h"
#include "platform/Canvas.h"
#include "platform/Component.h"

namespace lumora {

class TLineCom;
class TIniFileSA;

class TUnitID : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Nazwa READ QNazwa WRITE SetQNazwa)
    Q_PROPERTY(QString Typ READ QTyp WRITE SetQTyp)
    Q_PROPERTY(QString NumerSeryjny READ QNumerSeryjny WRITE SetQNumerSeryjny)
    Q_PROPERTY(QString Software READ QSoftware WRITE SetQSoftware)
    Q_PROPERTY(QString ID READ QID)

public:
    explicit TUnitID(TComponent* AOwner = nullptr);

    // The identity text: the four texts joined by ", ".
    AnsiString FID() const;
    AnsiString ID() const { return FID(); }
    void Clear();
    // Asks the instrument; an instrument that does not answer (or answers with an error
    // prompt) leaves the identity as it was.
    TUnitID* ReadID(TLineCom* port);
    AnsiString SaveBinary() const;
    int LoadBinary(const AnsiString& text);
    int Save(TIniFileSA* ini, const AnsiString& section);
    int Load(TIniFileSA* ini, const AnsiString& section);

    // Draws the identity from the rectangle's top-left corner and sets its bottom.
    int Paint(TCanvas* canvas, TRect& rect, TFont* font, bool oneLine);
    // The extent of the one-line text in bold (the serial number included), or of the four-line
    // drawing Paint makes.
    TSize Size(TCanvas* canvas, TFont* font, bool oneLine);

    AnsiString Nazwa() const { return FNazwa; }
    void SetNazwa(const AnsiString& v) { FNazwa = v; }
    AnsiString Typ() const { return FTyp; }
    void SetTyp(const AnsiString& v) { FTyp = v; }
    AnsiString NumerSeryjny() const { return FNumerSeryjny; }
    void SetNumerSeryjny(const AnsiString& v) { FNumerSeryjny = v; }
    AnsiString Software() const { return FSoftware; }
    void SetSoftware(const AnsiString& v) { FSoftware = v; }

    static constexpr const char* DefaultID = "noname, notyp, noS/N, noSoftware";

private:
    void Split(const AnsiString& text);
    QString QNazwa() const { return FNazwa.ToQString(); }
    void SetQNazwa(const QString& v) { FNazwa = AnsiString::FromQString(v); }
    QString QTyp() const { return FTyp.ToQString(); }
    void SetQTyp(const QString& v) { FTyp = AnsiString::FromQString(v); }
    QString QNumerSeryjny() const { return FNumerSeryjny.ToQString(); }
    void SetQNumerSeryjny(const QString& v) { FNumerSeryjny = AnsiString::FromQString(v); }
    QString QSoftware() const { return FSoftware.ToQString(); }
    void SetQSoftware(const QString& v) { FSoftware = AnsiString::FromQString(v); }
    QString QID() const { return FID().ToQString(); }

    AnsiString FNazwa;
    AnsiString FTyp;
    AnsiString FNumerSeryjny;
    AnsiString FSoftware;
};

namespace Unitid {
void Register();
}

}  // namespace lumora
