// The project settings dialog of the sequencer.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Forms.h"
#include "platform/Printer.h"
#include "platform/Prompt.h"
#include "testing/TestBox.h"

namespace lumora {

// The dialog's widgets and working fonts live on Setting()'s stack. settings_ points at them only
// while the dialog is shown, and the font handlers do nothing without it.
struct TTestBox::TSettingsControls {
    // The fonts the font dialogs edit; they reach the project only after Ok.
    TFont fonts[4];
    // These arrays share fonts' order: 0 header, 1 note, 2 result, 3 footer.
    QLineEdit* fontName[4] = {};
    QLineEdit* fontSize[4] = {};
    QLineEdit* projectName = nullptr;
    // Indexed by the enum below, whose order must match kOptionCaptions, kOptionNames and the
    // values array in Setting().
    QCheckBox* options[10] = {};
    QLineEdit* templateNr = nullptr;
    QLineEdit* nrDok = nullptr;
    QLineEdit* wersja = nullptr;
    QLineEdit* pcb = nullptr;
    QLineEdit* description = nullptr;
    QLineEdit* deviceName = nullptr;

    void ShowFont(int i) {
        forms::SetText(fontName[i], fonts[i].Name());
        forms::SetText(fontSize[i], IntToStr(fonts[i].Size()));
    }
    // A font dialog on the group's font; the group shows the choice.
    void PickFont(int i);
};

namespace {
// The option check boxes: left column, then right column, top to bottom.
enum { kStopOnError, kPromptSPR, kAutoSave, kAutoPrint, kUnusedLeft, kDebug, kPromptACK, kPromptSN, kSaveToOracle, kUnusedRight };
// The two unused entries fill the fifth row of each column; they are shown but never read back.
const char* const kOptionCaptions[10] = {"Stop On Error",      "Wpisać Sprawdzającego", "Auto Save Results",
                                          "Auto Print Results", "unused",                "Debug",
                                          "Wpisać Akceptującego", "Wpisać Nr Seryjny",   "Save To Oracle",
                                          "unused"};
const char* const kOptionNames[10] = {"StopOnError", "PromptSPR", "AutoSaveResults", "AutoPrintResults", "UnusedLeft",
                                      "Debug",       "PromptACK", "PromptSerialNr",  "SaveToOracle",     "UnusedRight"};
}  // namespace

// Returns 0 while a run is active, 2 when cancelled or when no dialog can be shown, and 1 after
// Ok, once every edited value has been copied into the project. Save and SaveTemplate go on only
// on 1.
int TTestBox::Setting() {
    if (running_) return 0;
    if (!CanCreateForms()) return 2;  // no one to fill it in: cancelled
    using namespace forms;
    TForm form;
    // Both pointers are cleared before return, so a button that fires after the dialog has gone
    // finds nothing to act on.
    SettingsForm = &form;
    TSettingsControls c;
    settings_ = &c;
    form.SetCaption("Project Settings...");
    form.SetClient(612, 300, 341, 367);
    form.OnDblClick = [this](TObject* s) { FDblClick(s); };

    // Header, Note, Result, Footer: each group shows its font and opens a font dialog.
    const TFont* current[4] = {&FCzcionkaNaglowka, &FCzcionkaNapisow, &FCzcionkaWynikow, &FCzcionkaStopki};
    const char* const captions[4] = {"Header:", "Note:", "Result:", "Footer"};
    const char* const groupNames[4] = {"HeaderFont", "NoteFont", "ResultFont", "FooterFont"};
    const TNotifyEvent handlers[4] = {[this](TObject* s) { FButton1(s); }, [this](TObject* s) { FButton2(s); },
                                      [this](TObject* s) { FButton3(s); }, [this](TObject* s) { FButton4(s); }};
    for (int i = 0; i < 4; ++i) {
        // Each group works on its own copy of the current font; the font buttons change only these
        // copies.
        c.fonts[i] = *current[i];
        QWidget* g = GroupBox(&form, captions[i], 4, 8 + 52 * i, 193, 45, groupNames[i]);
        c.fontName[i] = new QLineEdit(g);
        c.fontName[i]->setGeometry(8, 16, 121, 21);
        SetReadOnly(c.fontName[i]);
        c.fontName[i]->setObjectName(QString(groupNames[i]) + "Name");
        c.fontSize[i] = new QLineEdit(g);
        c.fontSize[i]->setGeometry(133, 16, 29, 21);
        SetReadOnly(c.fontSize[i]);
        c.fontSize[i]->setObjectName(QString(groupNames[i]) + "Size");
        Button(&form, g, "...", 166, 16, 21, 21, mrNone, handlers[i], (QString(groupNames[i]) + "Button").toUtf8().constData());
        c.ShowFont(i);
    }

    QWidget* nameGroup = GroupBox(&form, "Project Name:", 204, 8, 397, 45, "ProjectNameGroup");
    c.projectName = new QLineEdit(nameGroup);
    c.projectName->setGeometry(8, 16, 381, 21);
    c.projectName->setObjectName("ProjectName");
    SetText(c.projectName, FProjectName);
    form.SetFirstField(c.projectName);

    QWidget* options = GroupBox(&form, "Options:", 204, 60, 397, 109, "OptionsGroup");
    const bool values[10] = {FStopOnError, FPromptSPR, FAutoSaveResults, FAutoPrintResults, false,
                             FDebug,       FPromptACK, FPromptSerialNr,  FSaveToOracle,     false};
    for (int i = 0; i < 10; ++i) {
        // The first five boxes go in the left column at x 8 and the rest at x 208, 18 dots apart.
        // E.g. index 6, PromptACK, lands at x 208, y 34.
        c.options[i] = CheckBox(options, AnsiString::FromUtf8(kOptionCaptions[i]), i < 5 ? 8 : 208, 16 + 18 * (i % 5),
                                180, kOptionNames[i]);
        c.options[i]->setChecked(values[i]);
    }

    // The record's fields in two rows beside the buttons, the description between them.
    c.templateNr = LabeledEdit(&form, "Oracle Template Nr", 204, 188, 130, "OracleTemplateNr");
    c.templateNr->setMaxLength(10);
    SetText(c.templateNr, IntToStr(FOracleTemplateNr));
    // Together with the 10-character limit, this keeps the field to at most ten digits.
    FilterKeys(c.templateNr, [this](TObject* s, char& k) { FKeyPress(s, k); });
    c.nrDok = LabeledEdit(&form, "Oracle Dokumentacja", 340, 188, 261, "OracleNrDok");
    c.nrDok->setMaxLength(20);
    SetText(c.nrDok, FOracleNrDok);
    c.description = LabeledEdit(&form, "Oracle Description", 4, 227, 597, "OracleDescription");
    c.description->setMaxLength(500);
    SetText(c.description, FOracleDescription);
    c.wersja = LabeledEdit(&form, "Oracle Wersja", 204, 270, 95, "OracleWersja");
    c.wersja->setMaxLength(10);
    SetText(c.wersja, FOracleWersja);
    c.pcb = LabeledEdit(&form, "Oracle PCB", 305, 270, 95, "OraclePCBName");
    c.pcb->setMaxLength(10);
    SetText(c.pcb, FOraclePCBName);
    c.deviceName = LabeledEdit(&form, "Oracle Device Name", 406, 270, 195, "OracleDeviceName");
    c.deviceName->setMaxLength(255);
    SetText(c.deviceName, FOracleDeviceName);

    // Ok and Cancel return mrNone themselves and close the form through FButton5 and FButton6,
    // which lets Ok be refused while the name is empty.
    QPushButton* ok = Button(&form, &form, "Ok", 8, 266, 75, 25, mrNone, [this](TObject* s) { FButton5(s); }, "Ok");
    ok->setDefault(true);
    Button(&form, &form, "Cancel", 92, 266, 75, 25, mrNone, [this](TObject* s) { FButton6(s); }, "Cancel");

    const int result = form.ShowModal();
    int answer = 2;
    // Nothing is applied on cancel, not even fonts chosen in the font dialogs.
    if (result == mrOk) {
        SetNaglowek(&c.fonts[0]);
        SetNapisy(&c.fonts[1]);
        SetWyniki(&c.fonts[2]);
        SetStopka(&c.fonts[3]);
        FProjectName = Text(c.projectName);
        FStopOnError = c.options[kStopOnError]->isChecked();
        FPromptSPR = c.options[kPromptSPR]->isChecked();
        FAutoSaveResults = c.options[kAutoSave]->isChecked();
        FAutoPrintResults = c.options[kAutoPrint]->isChecked();
        FDebug = c.options[kDebug]->isChecked();
        FPromptACK = c.options[kPromptACK]->isChecked();
        FPromptSerialNr = c.options[kPromptSN]->isChecked();
        FSaveToOracle = c.options[kSaveToOracle]->isChecked();
        // Text that is empty or not a number reads as 0, and the check below treats 0 as
        // incomplete.
        FOracleTemplateNr = Text(c.templateNr).ToIntDef(0);
        FOracleNrDok = Text(c.nrDok);
        FOracleWersja = Text(c.wersja);
        FOraclePCBName = Text(c.pcb);
        FOracleDescription = Text(c.description);
        FOracleDeviceName = Text(c.deviceName);
        // Saving to Oracle needs a nonzero template number and all four of these texts. Otherwise
        // it is switched off after a message, while the other settings are still kept and the
        // answer stays 1.
        if (FSaveToOracle && (FOracleTemplateNr == 0 || FOracleNrDok.IsEmpty() || FOracleWersja.IsEmpty() ||
                              FOraclePCBName.IsEmpty() || FOracleDeviceName.IsEmpty())) {
            Prompt().MessageBox(
                "Oracle Template Nr jest 0 lub któryś z wpisów jest pusty.\nZapis do bazy Oracle został wyłączony."_ansi,
                "Oracle Settings error", mbOK | mbIconError);
            FSaveToOracle = false;
        }
        answer = 1;
    }
    settings_ = nullptr;
    SettingsForm = nullptr;
    return answer;
}

void TTestBox::FDblClick(TObject*) {
    // Printing the form needs a shown settings form, a printer and the user's confirmation.
    if (!SettingsForm || !CanPrint()) return;
    if (Prompt().MessageBox("Czy jesteś pewien?"_ansi, "Drukuj...", mbYesNo | mbIconQuestion) == mrYes) SettingsForm->Print();
}

void TTestBox::TSettingsControls::PickFont(int i) {
    // A cancelled font dialog leaves the working font and its fields unchanged.
    if (Prompt().FontDialog(fonts[i])) ShowFont(i);
}

void TTestBox::FButton1(TObject*) {
    if (settings_) settings_->PickFont(0);
}
void TTestBox::FButton2(TObject*) {
    if (settings_) settings_->PickFont(1);
}
void TTestBox::FButton3(TObject*) {
    if (settings_) settings_->PickFont(2);
}
void TTestBox::FButton4(TObject*) {
    if (settings_) settings_->PickFont(3);
}

void TTestBox::FButton5(TObject*) {
    if (!SettingsForm || !settings_) return;
    // The dialog cannot close with Ok while the project name is empty, so an answer of 1 comes
    // with a non-empty project name.
    if (forms::Text(settings_->projectName).IsEmpty()) {
        Prompt().MessageBox("Nazwa Projektu MUSI być wprowadzona!"_ansi, "Project Name.", mbOK | mbIconInformation);
        return;
    }
    SettingsForm->SetModalResult(mrOk);
}

void TTestBox::FButton6(TObject*) {
    if (SettingsForm) SettingsForm->SetModalResult(mrCancel);
}

void TTestBox::FKeyPress(TObject* Sender, char& Key) { forms::DigitsOnly(Sender, Key); }

}  // namespace lumora
