/*
 * Implements the step that sets the tester's PWM output to a level 0..15 and succeeds when the
 * tester acknowledges it. The level is the only setting: SetValue clamps it, the key table saves
 * and loads it, one spin box edits it and operator= copies it. Read sends the same command up to
 * Attempts times and reports a station error when no reply holds the acknowledgement.
 */
#include "testing/TestPulseOut.h"

#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
TOwnKeys Keys(TTestPulseOut& t) {
    return {{"Wartosc", false, 0, [&t] { return t.Wartosc(); }, [&t](int v) { t.SetValue(v); }}};
}
}  // namespace

TTestPulseOut::TTestPulseOut(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent PulseOut";
}

void TTestPulseOut::SetValue(int v) { FWartosc = std::clamp(v, 0, 15); }

bool TTestPulseOut::Read(TLineCom* port) {
    return StandardRead(port, kNotAwaited, [this](TLineCom* p) {
        // Built once for all attempts; level 12 gives "#PC".
        const AnsiString line = tester::PulseSet(FWartosc);
        AnsiString reply;
        // Each Ask clears the port's buffers first, so an acknowledgement left from an earlier
        // exchange cannot count. The first accepted reply ends the loop, and the last reply is
        // kept for the error.
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            reply = Ask(p, line);
            if (tester::Accepted(reply, tester::PulseOK)) return true;
        }
        WriteDebug("Blad POK", reply, "", "");
        // With Attempts at 3 the reason ends in " (3 attempts)".
        StationError(NoReplyReason(p, "tester", line, Quoted(tester::PulseOK), reply) + " (" + IntToStr(Attempts) + " attempts)");
        return false;
    });
}

// There is no value to compare, so the step passes on the base result alone.
bool TTestPulseOut::OK() { return Result(); }

bool TTestPulseOut::Save(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), false);
}
bool TTestPulseOut::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestPulseOut::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestPulseOut::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestPulseOut::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FLabelWartosc = forms::Label(ComponentPanel(), "Wypełnienie impulsów"_ansi, 8, 12, 169, 13, "WartoscLabel");
    FSpinWartosc = forms::SpinEdit(ComponentPanel(), 8, 28, 109, 0, 15, "Wartosc");
    return true;
}

bool TTestPulseOut::DestroyForm(TForm* form) {
    Release(FLabelWartosc, FSpinWartosc);
    return TTest::DestroyForm(form);
}

void TTestPulseOut::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (FSpinWartosc) FSpinWartosc->setValue(FWartosc);
}

void TTestPulseOut::FButton1(TObject* Sender) {
    if (!FSpinWartosc) return;
    // The title takes the spin box text, so level 12 gives "-Wyjście PWM=12".
    FillDescriptions(EditForm(), "-Wyjście PWM="_ansi + AnsiString::FromQString(FSpinWartosc->text()));
    SetValue(FSpinWartosc->value());
    TTest::FButton1(Sender);
}

void TTestPulseOut::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestPulseOut& TTestPulseOut::operator=(const TTestPulseOut& o) {
    TTest::operator=(o);
    FWartosc = o.FWartosc;
    return *this;
}

void TTestPulseOut::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestPulseOut {
void Register() { RegisterStep<TTestPulseOut>(TTestPulseOut::Code); }
}  // namespace TestPulseOut

}  // namespace lumora
