#pragma once
// The operator's screen: the project, a serial-number field that a barcode scanner types into
// (Enter starts the run), the steps with their live status and values, a large verdict, Cancel,
// the report's preview and print, and the length of the queue of records waiting for the
// result database. Every message and question goes through the library's prompt, as dialogs.

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <lumora/database/OperatorInput.h>
#include <lumora/serial/LineCom.h>
#include <lumora/testing/TestBox.h>

#include "ResultQueue.h"
#include "ResultSender.h"

namespace station {

struct TStationSettings {
    QString Project;
    QString Port = "COM1";
    QString Database;      // empty: records only wait in the queue
    int RetryMs = 10000;   // pause before the database is tried again
    QString DebugLog = {};  // the steps' debug log folder; empty: none
    QString StationName = DefaultStationName();  // on every record
};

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

    QLineEdit* SerialField() const { return serial_; }
    // Why the last scanned number was refused (hidden when it was not).
    QLabel* SerialProblem() const { return serialProblem_; }
    QTableWidget* Steps() const { return steps_; }
    QLabel* Verdict() const { return verdict_; }
    // Why the last run did not pass, under the verdict.
    QLabel* VerdictReason() const { return reason_; }
    QLabel* QueueState() const { return queueState_; }
    QPushButton* CancelButton() const { return cancel_; }
    lumora::TTestBox& Box() { return box_; }

protected:
    // Closing during a run stops the run first (after the step in progress), then the window.
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowProject();
    void ShowStep(int index, const QString& state);
    void ShowVerdict(const QString& text, const QString& colour, const QString& reason = QString());
    void ShowQueue();
    void SetBusy(bool busy);
    void Error(const QString& text);
    void ShowSerialProblem(const QString& why);
    // Whether the value can go into the record; if not, a dialog says why (`whom` names the
    // field in the message, in Polish).
    bool Acceptable(lumora::TOperatorField field, const QString& whom, const QString& value);

    TStationSettings settings_;
    TResultQueue& queue_;
    TResultSender& sender_;
    lumora::TTestBox box_;
    lumora::TLineCom port_;
    QLabel* project_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLabel* serialProblem_ = nullptr;
    QTableWidget* steps_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* queueState_ = nullptr;
    QPushButton *open_ = nullptr, *cancel_ = nullptr, *preview_ = nullptr, *print_ = nullptr;
    QString scanned_;
    bool closeAfterRun_ = false;
};

}  // namespace station
