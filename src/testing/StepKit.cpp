/*
 * Shared helpers for the tester's own steps: the acknowledged exchange, radio-button columns and
 * three-state check boxes for their editors, their own keys saved and loaded after the base keys,
 * descriptions filled into the base dialog, and a report entry for a measured level. The key
 * helpers call the base TTest Save or Load by qualified name and then walk the own-key list, so a
 * step's override can hand its work here without calling itself again. Field finds the base
 * dialog's fields by object name, so FillDescriptions and TitleIsPlaceholder do anything only
 * while a dialog built by TTest::CreateForm exists.
 */
#include "testing/StepKit.h"

#include "inifile/Inifilesa.h"
#include "platform/Forms.h"
#include "serial/LineCom.h"
#include "testing/TesterProtocol.h"

namespace lumora::stepkit {

bool Acknowledged(TTest& step, TLineCom* port, const AnsiString& line, const char* ack, const AnsiString& failure) {
    // The reply is passed on to NoReplyReason as it came, so the station error can tell silence
    // (empty reply) apart from a wrong text.
    const AnsiString reply = tester::Ask(port, line);
    if (tester::Accepted(reply, ack)) return true;
    step.WriteDebug(failure, reply, "", "");
    // The tester acknowledges a setting of its own: silence or another text is the station's.
    step.StationError(TTest::NoReplyReason(port, "tester", line, TTest::Quoted(ack), reply));
    return false;
}

std::vector<QRadioButton*> RadioColumn(QWidget* parent, const std::vector<AnsiString>& captions, int left, int top,
                                       int step, int width, const char* name) {
    std::vector<QRadioButton*> buttons;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // Each button's object name is the given name plus its index: with name "Mode" and three
        // captions the buttons are Mode0, Mode1 and Mode2, placed at top, top+step and top+2*step.
        const std::string n = std::string(name) + std::to_string(i);
        buttons.push_back(
            forms::RadioButton(parent, captions[i], left, top + static_cast<int>(i) * step, width, n.c_str()));
    }
    return buttons;
}

int CheckedIndex(const std::vector<QRadioButton*>& buttons) {
    // The first checked button wins; an empty vector, or one with nothing checked, gives -1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

void CheckIndex(const std::vector<QRadioButton*>& buttons, int index) {
    if (buttons.empty()) return;
    // An index outside the column falls back to the first button: with three buttons, both 5 and
    // -1 check button 0.
    if (index < 0 || index >= static_cast<int>(buttons.size())) index = 0;
    buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

int TriState(const QCheckBox* box) {
    // Qt::PartiallyChecked, the only other state a check box has, maps to 2.
    switch (box->checkState()) {
        case Qt::Unchecked:
            return 0;
        case Qt::Checked:
            return 1;
        default:
            return 2;
    }
}

void SetTriState(QCheckBox* box, int value) {
    // Any value other than 0 or 1 greys the box, so a stored 7 reads back as 2 through TriState.
    box->setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

void Release(std::vector<QRadioButton*>& buttons) {
    // The vector is cleared after the deletes so it holds no pointers to freed buttons.
    for (QRadioButton* b : buttons) delete b;
    buttons.clear();
}

void WriteOwnKeys(TIniFileSA* ini, const AnsiString& section, const TOwnKeys& keys) {
    for (const TOwnKey& k : keys) {
        // Bool keys go through WriteBool with Get() != 0, so any nonzero value is stored as true.
        if (k.Bool)
            ini->WriteBool(section, k.Name, k.Get() != 0);
        else
            ini->WriteInteger(section, k.Name, k.Get());
    }
}

bool ReadOwnKeys(TIniFileSA* ini, const AnsiString& section, int loadedCode, int ownCode, const TOwnKeys& keys) {
    // A section of another type keeps this step's own values as they were.
    if (loadedCode != ownCode) return false;
    // Keys are read in list order, the same order WriteOwnKeys writes them; a key missing from the
    // section gives its Default to Set.
    for (const TOwnKey& k : keys) {
        if (k.Bool)
            k.Set(ini->ReadBool(section, k.Name, k.Default != 0) ? 1 : 0);
        else
            k.Set(ini->ReadInteger(section, k.Name, k.Default));
    }
    return true;
}

bool SaveWithKeys(TTest& step, TIniFileSA* ini, const AnsiString& section, const TOwnKeys& keys, bool asTemplate) {
    // The qualified call skips virtual dispatch, so a step whose Save or SaveTemplate override
    // calls this helper does not end up in itself again.
    if (asTemplate)
        step.TTest::SaveTemplate(ini, section);
    else
        step.TTest::Save(ini, section);
    WriteOwnKeys(ini, section, keys);
    return true;
}

bool LoadWithKeys(TTest& step, TIniFileSA* ini, const AnsiString& section, int ownCode, const TOwnKeys& keys,
                  bool asTemplate) {
    if (asTemplate)
        step.TTest::LoadTemplate(ini, section);
    else
        step.TTest::Load(ini, section);
    // After the base load, Identyfikator() holds the section's "ID", so the own keys are read only
    // when that code equals ownCode; the base keys stay loaded either way.
    return ReadOwnKeys(ini, section, step.Identyfikator(), ownCode, keys);
}

QLineEdit* Field(TForm* form, const char* property) {
    // Without a form the result is null; otherwise the line edit whose object name is the
    // property, as CreateForm names them (for example "TytulWyswietlany").
    return form ? form->findChild<QLineEdit*>(QString::fromUtf8(property)) : nullptr;
}

bool TitleIsPlaceholder(TForm* form) {
    QLineEdit* title = Field(form, "TytulWyswietlany");
    // A missing field counts as no placeholder.
    return title && IsPlaceholder(forms::Text(title));
}

void FillDescriptions(TForm* form, const AnsiString& title) {
    QLineEdit* shown = Field(form, "TytulWyswietlany");
    QLineEdit* report = Field(form, "Description");
    QLineEdit* indicator = Field(form, "IndicatorName");
    // All three fields must exist, otherwise nothing is filled.
    if (!shown || !report || !indicator) return;
    if (IsPlaceholder(forms::Text(shown))) forms::SetText(shown, title);
    // This runs after the title line so that a report description that is a placeholder takes the
    // title just filled in, not the old placeholder.
    if (IsPlaceholder(forms::Text(report))) forms::SetText(report, forms::Text(shown));
    if (IsPlaceholder(forms::Text(indicator))) forms::SetText(indicator, "Tester");
}

// Example: Smaller(10, 3) gives 7, while Smaller(3, 3) gives 1 rather than 0.
int Smaller(int points, int by) { return points - by >= 1 ? points - by : 1; }

bool PaintLevel(TTest& step, TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont, const AnsiString& level,
                const AnsiString& expected) {
    // The base entry draws the names and the mark at the block's half height; what it leaves
    // below the names is the spacing.
    step.TTest::Paint(canvas, rect, textFont, resultFont);
    // The base Paint set Bottom to Top plus the names' height plus 100, so h6 is the height of the
    // names alone and y is their half height, where the base entry put the mark.
    const int h6 = rect.Bottom - rect.Top - 100;
    const int w = (rect.Right - rect.Left) / 6;
    // With a width of 600, w is 100 and the result text starts at Left+500, one sixth left of the
    // mark at Left+600.
    const int x = rect.Left + 5 * w;
    const int y = rect.Top + h6 / 2;
    canvas->Font()->Assign(resultFont);
    canvas->TextOut(x, y, "Wynik=");
    // The height of the first line places the expected value directly below it.
    const int h = canvas->TextHeight("Wynik=");
    canvas->Font()->SetStyle(TFontStyles{fsBold});
    canvas->TextOut(x + canvas->TextWidth("Wynik="), y, level);
    canvas->Font()->Assign(resultFont);
    canvas->Font()->SetSize(Smaller(resultFont->Size(), 3));
    canvas->Font()->SetStyle(TFontStyles{});
    canvas->TextOut(x, y + h, expected);
    // Leaves the block the same height the base entry gave it, with the level lines drawn inside
    // that space.
    rect.Bottom = rect.Top + h6 + 100;
    return true;
}

}  // namespace lumora::stepkit
