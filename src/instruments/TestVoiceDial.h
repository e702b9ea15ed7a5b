#pragma once
// TTestVoiceDial: tests the voice dialling of the device under test. The station speaks a
// telephone number to the device by playing recorded words on its USB speaker, the tester
// captures what the device dials, and the step compares that with the number expected. One class
// covers three kinds of step, chosen by Value: the initialisation (device present, sound output
// found and at full volume, dial capture started), a dialling step in one of six languages (speak,
// then check and end the capture), and a check-only step.

#include <QPointer>

#include "testing/Test.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace lumora {

class TTestVoiceDial : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(lumora::AnsiString ToDial READ ToDial WRITE SetToDial)
    Q_PROPERTY(lumora::AnsiString ToCheck READ ToCheck WRITE SetToCheck)
    Q_PROPERTY(lumora::AnsiString Dialed READ Dialed)

public:
    static constexpr int Code = 124;
    static constexpr int InitValue = 10;   // Value of the initialisation step
    static constexpr int CheckValue = 11;  // Value of the check-only step
    // The waits of a dialling step.
    static constexpr int ShowWaitMs = 500;    // after the progress window comes up
    static constexpr int WordWaitMs = 2500;   // after the opening word and each digit
    static constexpr int DialWaitMs = 3500;   // after the closing word (or the redial word)
    static constexpr int CheckWaitMs = 2000;  // before the dialled number is asked for
    explicit TTestVoiceDial(TComponent* AOwner = nullptr);

    int Value() const { return FValue; }
    void SetValue(int v);  // 0..5, 10, 11; anything else 0
    AnsiString ToDial() const { return FToDial; }
    void SetToDial(const AnsiString& v);  // keeps 0-9, "R" and "r"
    AnsiString ToCheck() const { return FToCheck; }
    void SetToCheck(const AnsiString& v);  // the same filter
    AnsiString Dialed() const { return FDialed; }

    // The language folder of a dialling step's Value ("English/" for any other value).
    static AnsiString LanguageFolder(int value);
    // Where the language folders are: the program's folder unless a host or a test says otherwise
    // (an empty folder restores it).
    static AnsiString VoiceFolder();
    static void SetVoiceFolder(const AnsiString& folder);

    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FShow(TObject* Sender) override;
    bool Read(TLineCom* port) override;
    // Forgets the last run's values too: nothing of an earlier unit is shown or stored.
    bool Clear() override;
    bool OK() override;
    AnsiString ToAS(int format, bool unit) override;
    AnsiString Zakres() override;
    bool Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    std::unique_ptr<TDBTestMeasurement> CreateOracleTest() override;
    std::unique_ptr<TDBTestTemplateMeasurement> CreateOracleTemplate() override;
    bool CreateForm(TForm* form) override;
    std::vector<AnsiString> MissingFiles() override;
    bool DestroyForm(TForm* form) override;

    // The exchanges.
    bool CheckCard(TLineCom* port);
    bool Dial(TLineCom* port, const AnsiString& folder);
    bool CheckDial(TLineCom* port);
    bool EndDial(TLineCom* port);
    // After the progress window's "Przerwij": the step ends as cancelled.
    void Aborted();
    // Speaking one word: the progress window shows its caption and moves on by one, then the
    // word's file plays to its end.
    bool Dial_dn(TLineCom*, const AnsiString& folder) { return SpeakWord(kOpening, folder); }
    bool Dial_0(TLineCom*, const AnsiString& folder) { return SpeakWord(0, folder); }
    bool Dial_1(TLineCom*, const AnsiString& folder) { return SpeakWord(1, folder); }
    bool Dial_2(TLineCom*, const AnsiString& folder) { return SpeakWord(2, folder); }
    bool Dial_3(TLineCom*, const AnsiString& folder) { return SpeakWord(3, folder); }
    bool Dial_4(TLineCom*, const AnsiString& folder) { return SpeakWord(4, folder); }
    bool Dial_5(TLineCom*, const AnsiString& folder) { return SpeakWord(5, folder); }
    bool Dial_6(TLineCom*, const AnsiString& folder) { return SpeakWord(6, folder); }
    bool Dial_7(TLineCom*, const AnsiString& folder) { return SpeakWord(7, folder); }
    bool Dial_8(TLineCom*, const AnsiString& folder) { return SpeakWord(8, folder); }
    bool Dial_9(TLineCom*, const AnsiString& folder) { return SpeakWord(9, folder); }
    bool Dial_d(TLineCom*, const AnsiString& folder) { return SpeakWord(kClosing, folder); }
    bool Dial_rd(TLineCom*, const AnsiString& folder) { return SpeakWord(kRedial, folder); }

    // The progress window while a number is spoken.
    void Show();
    void Hide();
    void FPButton(TObject* Sender);  // "Przerwij": ask to stop after the current word
    QWidget* ProgressWindow() const;

    // The number editors' key filter: digits, "r", "R" and backspace.
    void KeyPress(TObject* Sender, char& Key);

    // Copies the numbers and the last dialled number as well as Value.
    TTestVoiceDial& operator=(const TTestVoiceDial& other);
    void Assign(TPersistent* Source) override;

private:
    // The words: 0..9 the digits, then these.
    static constexpr int kOpening = 10, kClosing = 11, kRedial = 12;
    bool SpeakWord(int word, const AnsiString& folder);
    bool Own(TLineCom* port);
    bool WriteKeys(TIniFileSA* ini, const AnsiString& section, bool asTemplate);
    bool ReadKeys(TIniFileSA* ini, const AnsiString& section, bool asTemplate);
    bool Dialling() const { return FValue != InitValue && FValue != CheckValue; }

    int FValue = 0;
    AnsiString FToDial, FToCheck, FDialed;
    bool FAbort = false;

    QPointer<QWidget> FProgress;
    QProgressBar* FBar = nullptr;
    QLabel* FWordLabel = nullptr;
    QPushButton* FAbortButton = nullptr;

    std::vector<QRadioButton*> FKinds;  // in the editor's order: Value 10, 0..5, 11
    QLineEdit *FEditToDial = nullptr, *FEditToCheck = nullptr, *FEditDialed = nullptr;
};

namespace TestVoiceDial {
void Register();
}

}  // namespace lumora
