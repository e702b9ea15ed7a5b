/*
 * Implements the level settings shared by the generator, load and supply steps. Each setter clamps
 * its number, AddKeys binds the five numbers to project keys through those setters, and Run sends
 * either one fixed level or a ramp. TEditor builds the mode buttons and five edits. Numbers reach
 * a TLevels from the editor only through Store, and Show fills the edits back from one, so both
 * directions pass the same clamps.
 */
#include "instruments/Ramp.h"

#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "platform/Forms.h"
#include "serial/LineCom.h"
#include "testing/Test.h"
#include "testing/TesterProtocol.h"

namespace lumora::ramp {

// A value out of range is pulled to the nearest bound, not refused: 300 becomes 255 and -4 becomes
// 0.
void TLevels::SetLevel(int v) { Level = std::clamp(v, 0, 255); }
void TLevels::SetWait(int v) { WaitStep = std::clamp(v, 0, 1000); }
void TLevels::SetFrom(int v) { From = std::clamp(v, 0, 255); }
void TLevels::SetTo(int v) { To = std::clamp(v, 0, 255); }
// A negative step becomes 0, which Run and Show treat as the fixed level.
void TLevels::SetStep(int v) { Step = std::clamp(v, 0, 50); }

void AddKeys(stepkit::TOwnKeys& keys, TLevels& l, const char* levelKey) {
    // Each lambda holds a reference to `l`, so the TLevels must outlive the key list; values read
    // from a file pass through the same setters.
    keys.push_back({levelKey, false, 0, [&l] { return l.Level; }, [&l](int v) { l.SetLevel(v); }});
    keys.push_back({"From", false, 0, [&l] { return l.From; }, [&l](int v) { l.SetFrom(v); }});
    keys.push_back({"To", false, 0, [&l] { return l.To; }, [&l](int v) { l.SetTo(v); }});
    keys.push_back({"Step", false, 0, [&l] { return l.Step; }, [&l](int v) { l.SetStep(v); }});
    keys.push_back({"WaitStep", false, 0, [&l] { return l.WaitStep; }, [&l](int v) { l.SetWait(v); }});
}

bool Run(TTest& step, TLineCom* port, const TLevels& l, const std::function<AnsiString(int)>& command, const char* ack,
         const AnsiString& failure) {
    // With Step 0, From, To and WaitStep are ignored and only Level is sent, once.
    if (l.Step == 0) return stepkit::Acknowledged(step, port, command(l.Level), ack, failure);
    // Example: From 30, To 40, Step 5 sends 30, then 35 becomes 36, then 41 is past To and the
    // loop ends; From 35, To 35 sends 36 alone.
    for (int v = l.From; v <= l.To; v += l.Step) {
        if (v == 35) v = 36;  // never sent; the ramp goes on from 36
        // Buffers are cleared before each level so that an earlier stray line is not read as this
        // level's acknowledgement.
        port->ClearBuffors();
        port->WriteLine(command(v));
        step.Delay(l.WaitStep);
        const AnsiString reply = port->ReadLine();
        if (!tester::Accepted(reply, ack)) {
            step.WriteDebug(failure, reply, "", "");
            // The error text rebuilds the command with the same level that was just sent.
            step.StationError(TTest::NoReplyReason(port, "tester", command(v), TTest::Quoted(ack), reply));
            return false;
        }
    }
    return true;
}

void TEditor::Create(QWidget* parent, int x1, int x2, const char* levelName, const std::function<void()>& onFixed,
                     const std::function<void()>& onRamp, const std::function<void(TObject*, char&)>& keyPress) {
    Fixed = forms::RadioButton(parent, "Wartość stała"_ansi, x1, 16, 161, "Fixed");
    Ramp = forms::RadioButton(parent, "Przebieg", x2, 16, 161, "Ramp");
    QObject::connect(Fixed, &QRadioButton::clicked, Fixed, onFixed);
    QObject::connect(Ramp, &QRadioButton::clicked, Ramp, onRamp);
    Level = forms::LabeledEdit(parent, "Wartość"_ansi, x1, 56, 161, levelName);
    From = forms::LabeledEdit(parent, "Od", x1, 96, 161, "From");
    To = forms::LabeledEdit(parent, "Do", x2, 96, 161, "To");
    Step = forms::LabeledEdit(parent, "Krok", x1, 136, 161, "Step");
    WaitStep = forms::LabeledEdit(parent, "Opóźnienie kroku"_ansi, x2, 136, 161, "WaitStep");
    // All five edits get the same key filter.
    for (QLineEdit* e : {Level, From, To, Step, WaitStep}) forms::FilterKeys(e, keyPress);
}

void TEditor::Release() {
    // The edits' labels are the parent's: they go with the edits' parent, or here.
    for (QLineEdit* e : {Level, From, To, Step, WaitStep})
        if (e && e->parentWidget())
            delete e->parentWidget()->findChild<QWidget*>(e->objectName() + "Label", Qt::FindDirectChildrenOnly);
    stepkit::Release(Fixed, Ramp, Level, From, To, Step, WaitStep);
}

void TEditor::FixedChosen() {
    Level->setEnabled(true);
    for (QLineEdit* e : {From, To, Step, WaitStep}) {
        e->setEnabled(false);
        // Zeroing the ramp edits makes Store give Step 0, which keeps the fixed mode on the next
        // Show.
        e->setText("0");
    }
}

void TEditor::RampChosen() {
    Level->setEnabled(false);
    Level->setText("0");
    for (QLineEdit* e : {From, To, Step, WaitStep}) e->setEnabled(true);
    // Starting values for a newly chosen ramp; when called from Show, they are overwritten by the
    // stored numbers right after.
    Step->setText("10");
    WaitStep->setText("30");
}

void TEditor::Show(const TLevels& l) {
    // Setting a button from code runs no click handler: run it here, before the numbers.
    if (l.Step != 0) {
        Ramp->setChecked(true);
        RampChosen();
    } else {
        Fixed->setChecked(true);
        FixedChosen();
    }
    // The numbers are written after the mode handler, because FixedChosen and RampChosen put their
    // own 0, 10 and 30 in the edits.
    Level->setText(QString::number(l.Level));
    From->setText(QString::number(l.From));
    To->setText(QString::number(l.To));
    Step->setText(QString::number(l.Step));
    WaitStep->setText(QString::number(l.WaitStep));
}

namespace {
// Text that is not a whole number reads as 0, so an unreadable Step gives the fixed mode.
int Number(const QLineEdit* e) { return forms::Text(e).ToIntDef(0); }
}  // namespace

void TEditor::Store(TLevels& l) const {
    l.SetLevel(Number(Level));
    l.SetWait(Number(WaitStep));
    l.SetFrom(Number(From));
    l.SetTo(Number(To));
    // Each setter clamps on its own, so the order of these calls does not change the result.
    l.SetStep(Number(Step));
}

AnsiString TEditor::TitleTail() const {
    // Works from the edits, not from a TLevels, so the title follows what is typed before Store:
    // From 10, To 200, Step 20 gives "<10...200>,Step=20".
    if (Number(Step) != 0)
        return "<" + IntToStr(Number(From)) + "..." + IntToStr(Number(To)) + ">,Step=" + IntToStr(Number(Step));
    return IntToStr(Number(Level));
}

}  // namespace lumora::ramp
