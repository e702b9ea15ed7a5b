#pragma once
// The program's main window: the message memo with its free-character counter, the board's
// four control characters, message files, and the upload to the board.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <array>

#include "BoardUpload.h"
#include "serial/Com.h"

namespace lumora {

class TFInfo;

// A memo as the stations' forms had it: its text has CR LF line ends, typing stops at
// MaxLength characters (CR LF counting two), and Enter alone inserts no line break.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    int MaxLength = 0;
    bool WantReturns = true;
    QString Text() const;               // lines joined by CR LF
    void SetText(const QString& text);  // no length limit, as loading a file
    int Length() const { return static_cast<int>(Text().size()); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void EnforceMaxLength();
    bool enforcing_ = false;
};

// Status bar with panels addressed by index: each at least its given width, the last one
// taking the rest, so that a status text is never cut.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    TStatusBar(std::initializer_list<int> widths, QWidget* parent = nullptr);
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;

private:
    std::vector<QLabel*> panels_;
};

class TForma : public QMainWindow, public TUploadView {
    Q_OBJECT
public:
    explicit TForma(TFInfo* info = nullptr, QWidget* parent = nullptr);

    // The window's parts, named as on the form.
    QGroupBox* RadioGroup;
    std::array<QRadioButton*, 4> RadioItems;
    QGroupBox* GroupB1;
    QPushButton* ButtonW;
    TMemo* Memo;
    TStatusBar* StatusBar;
    QGroupBox* GroupB2;
    QPushButton* ButtonSp;
    QPushButton* ButtonSm;
    QPushButton* ButtonRn;
    QPushButton* ButtonRt;
    QAction* Exit1;
    QMenu* File1;
    QAction* Load1;
    QAction* Save1;
    QAction* Saveas1;
    QAction* Info1;
    TCom* Com;

    // Handlers.
    void ButtonWClick();
    void MemoChange();
    void ButtonSpClick();
    void ButtonSmClick();
    void ButtonRnClick();
    void ButtonRtClick();
    void Load1Click();
    void Save1Click();
    void Saveas1Click();
    void Exit1Click();
    void Info1Click();

    // Unit state.
    QString CurrentFileName;
    int SpeedSteps = 0;
    TUploadResult LastResult = TUploadResult::Stored;
    // The exchange's pacing (tests shorten the blinks).
    TBoardUpload::TTiming Timing;

    int RadioIndex() const;

    // TUploadView
    void SetPortText(const AnsiString& text) override;
    void SetStatusText(const AnsiString& text) override;
    void ShowMessage(const AnsiString& text) override;
    void SetBusy(bool busy) override;
    QString TakeMessage() override;
    void Finished() override;

protected:
    // Closing the main window ends the application, also in the middle of an exchange.
    void closeEvent(QCloseEvent* e) override;

private:
    void InsertControl(const QString& ch);
    QString LoweredMemo() const;
    void SaveTo(const QString& path);
    TFInfo* info_;
};

}  // namespace lumora
