#pragma once
// The operator's screen, readable from a couple of metres: a band across the top with the result
// database's state (and the records waiting or refused) and the tester line's, the project and the
// station, a serial-number field that a barcode scanner types into (Enter starts the run), the
// steps with their live status and values, a large verdict naming the unit and the time it was
// given, Cancel, and the report's preview and print. Every message and question goes through the
// library's prompt, as dialogs.

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <lumora/database/OperatorInput.h>
#include <lumora/serial/LineCom.h>
#include <lumora/testing/TestBox.h>

#include "ResultQueue.h"
#include "ResultSender.h"
#include "StationSettings.h"

namespace station {

// The report's PDF name: Raport_<serial>_<yyyy-MM-dd>.pdf, the serial made safe for a file name
// (anything but letters, digits, '-' and '.' becomes '_').
QString ReportFileName(const QString& serial, const QDate& date);

class TStationWindow : public QMainWindow {
    Q_OBJECT
public:
    TStationWindow(const TStationSettings& settings, TResultQueue& queue, TResultSender& sender);
    ~TStationWindow() override;

    // Loads a project (asking for the file when `file` is empty); false with a message shown.
    bool OpenProject(const QString& file = QString());
    // Runs the project for the serial number in the field (what Enter does).
    void StartRun();
    bool Running() const { return box_.Running(); }
    // Shows the window as the settings say: full screen, or maximised.
    void ShowAsSet();
    // Tries the tester's line and keeps it open (the port is this station's while it runs); the
    // line's band says whether it could be opened and why not.
    bool OpenLine();
    // Between runs (every few seconds, and when asked): a line that went away is closed and tried
    // again, one that could not be opened is tried again; the band follows.
    void CheckLine();
    // Records the tester's line into `trace` from now on (it must outlive the window).
    void RecordLine(lumora::TLineTrace* trace) { port_.SetTrace(trace); }

    QLineEdit* SerialField() const { return serial_; }
    // Why the last scanned number was refused (hidden when it was not).
    QLabel* SerialProblem() const { return serialProblem_; }
    QTableWidget* Steps() const { return steps_; }
    QLabel* Verdict() const { return verdict_; }
    // Why the last run did not pass, under the verdict.
    QLabel* VerdictReason() const { return reason_; }
    // The serial number and time the verdict belongs to, or why a scan was ignored.
    QLabel* VerdictFor() const { return verdictFor_; }
    // The database's state, the records waiting and refused; its property "state" is "ready",
    // "waiting" (records queued or not yet checked), "error" (records cannot go in, or some were
    // refused) or "off" (no database set).
    QLabel* DatabaseState() const { return dbState_; }
    // Why: the database's last complaint, a refusal.
    QLabel* DatabaseReason() const { return dbReason_; }
    // The tester's line: property "state" "ready" or "error".
    QLabel* LineState() const { return lineState_; }
    QLabel* LineReason() const { return lineReason_; }
    QLabel* StationInfo() const { return station_; }
    QPushButton* OpenButton() const { return open_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* PreviewButton() const { return preview_; }
    QPushButton* PrintButton() const { return print_; }
    lumora::TTestBox& Box() { return box_; }

protected:
    // Closing during a run stops the run first (after the step in progress), then the window.
    void closeEvent(QCloseEvent* event) override;

private:
    // With the RegisterTemplate setting: a project without a template number gets one from the
    // database (said in the status bar; when the database cannot, the run goes on, its record
    // with template 0, and the next scan tries again).
    void RegisterProject();
    void ShowProject();
    void ShowStep(int index, const QString& state);
    void ShowVerdict(const QString& text, const QString& colour, const QString& reason = QString(),
                     const QString& belongsTo = QString());
    // The scan started nothing: the verdict of the previous unit goes, `what` says why.
    void ShowNotTested(const QString& what, const QString& reason = QString());
    void ShowQueue();
    void ShowLine(bool open, const QString& why = QString());
    void SetBusy(bool busy);
    void PrintReport();
    // The hardware version the record takes, and the words naming where it came from.
    QString HardwareVersion() const;
    void Error(const QString& text);
    void ShowSerialProblem(const QString& why);
    // Whether the value can go into the record; if not, a dialog says why.
    bool Acceptable(lumora::TOperatorField field, const QString& value);

    TStationSettings settings_;
    TResultQueue& queue_;
    TResultSender& sender_;
    lumora::TTestBox box_;
    lumora::TLineCom port_;
    QTimer lineWatch_;
    QLabel* project_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLabel* serialProblem_ = nullptr;
    QTableWidget* steps_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* verdictFor_ = nullptr;
    QLabel* dbState_ = nullptr;
    QLabel* dbReason_ = nullptr;
    QLabel* lineState_ = nullptr;
    QLabel* lineReason_ = nullptr;
    QWidget* dbBand_ = nullptr;
    QWidget* lineBand_ = nullptr;
    QLabel* station_ = nullptr;
    QWidget* banner_ = nullptr;
    QPushButton *open_ = nullptr, *cancel_ = nullptr, *preview_ = nullptr, *print_ = nullptr;
    QString scanned_;
    bool closeAfterRun_ = false;
    bool busy_ = false;            // a scan started a run that has not ended
    bool reportReady_ = false;     // a finished run of the loaded project can be reported
    bool printerChosen_ = false;   // the operator picked a printer: the PDF is no longer offered first
};

}  // namespace station
