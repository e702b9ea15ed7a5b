#include "StationWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <lumora/database/OperatorInput.h>
#include <lumora/platform/Printer.h>
#include <lumora/platform/Prompt.h>
#include <lumora/testing/Test.h>

#include "DbUrl.h"
#include "RunResults.h"

using namespace lumora;

namespace station {

namespace {
AnsiString A(const QString& s) { return AnsiString::FromQString(s); }
enum TColumn { cIndex, cType, cTitle, cState, cValue, cRange, cInstrument, cReason, cColumns };

// How a step's outcome shows in its row.
struct TShownOutcome {
    const char* Text;
    const char* Colour;
};
TShownOutcome Shown(TOutcome outcome) {
    switch (outcome) {
        case TOutcome::Passed: return {QT_TRANSLATE_NOOP("station", "PASS"), "#b6f2b6"};
        case TOutcome::Failed: return {QT_TRANSLATE_NOOP("station", "FAIL"), "#ffb3b3"};
        case TOutcome::StationError: return {QT_TRANSLATE_NOOP("station", "ERROR"), "#ffd27f"};
        case TOutcome::Cancelled: return {QT_TRANSLATE_NOOP("station", "CANCELLED"), "#d0d0d0"};
        case TOutcome::NotRun: break;
    }
    return {QT_TRANSLATE_NOOP("station", "not run"), "#eeeeee"};
}
QString Tr(const char* text) { return QCoreApplication::translate("station", text); }
// How often the tester's line is looked at between runs.
constexpr int kLineWatchMs = 2000;

// The colours of a band by its state: background, text.
struct TBandColours {
    const char* Back;
    const char* Text;
};
TBandColours BandColours(const QString& state) {
    if (state == "ready") return {"#1e8c2e", "#ffffff"};
    if (state == "error") return {"#c62020", "#ffffff"};
    if (state == "waiting") return {"#f0b000", "#000000"};
    return {"#8a8a8a", "#ffffff"};  // off
}
void Paint(QWidget* band, const QString& state) {
    const TBandColours c = BandColours(state);
    band->setStyleSheet(QString("QFrame#band { background: %1; border-radius: 6px; } QFrame#band QLabel { color: %2; }")
                            .arg(c.Back, c.Text));
}
QFont Sized(QFont font, int points, bool bold) {
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}
}  // namespace

QString ReportFileName(const QString& serial, const QDate& date) {
    QString safe;
    for (const QChar c : serial.trimmed()) safe += c.isLetterOrNumber() || c == '-' || c == '.' ? c : QChar('_');
    return "Raport_" + (safe.isEmpty() ? QString() : safe + "_") + date.toString("yyyy-MM-dd") + ".pdf";
}

TStationWindow::TStationWindow(const TStationSettings& settings, TResultQueue& queue, TResultSender& sender)
    : settings_(settings), queue_(queue), sender_(sender) {
    setWindowTitle(tr("Lumora - test station"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    const QFont base = font();

    // The band: what the station stands on, in colour, from across the room.
    auto* band = new QHBoxLayout;
    auto makeBand = [&](QLabel*& headline, QLabel*& detail, int stretch) {
        auto* frame = new QFrame(central);
        frame->setObjectName("band");
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(14, 8, 14, 8);
        inner->setSpacing(2);
        headline = new QLabel(frame);
        headline->setFont(Sized(base, 22, true));
        headline->setWordWrap(true);
        detail = new QLabel(frame);
        detail->setFont(Sized(base, 12, false));
        detail->setWordWrap(true);
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(headline);
        inner->addWidget(detail);
        band->addWidget(frame, stretch);
        return frame;
    };
    dbBand_ = makeBand(dbState_, dbReason_, 3);
    lineBand_ = makeBand(lineState_, lineReason_, 2);
    layout->addLayout(band);

    auto* top = new QHBoxLayout;
    project_ = new QLabel(central);
    project_->setFont(Sized(base, 18, true));
    station_ = new QLabel(central);
    station_->setFont(Sized(base, 14, false));
    station_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    open_ = new QPushButton(tr("Open project..."), central);
    open_->setFont(Sized(base, 13, false));
    top->addWidget(project_, 1);
    top->addWidget(station_);
    top->addSpacing(16);
    top->addWidget(open_);
    layout->addLayout(top);

    auto* scan = new QHBoxLayout;
    auto* label = new QLabel(tr("Serial number:"), central);
    serial_ = new QLineEdit(central);
    serial_->setPlaceholderText(tr("scan the bar code"));
    serial_->setFont(Sized(base, 24, false));
    label->setFont(Sized(base, 24, false));
    scan->addWidget(label);
    scan->addWidget(serial_, 1);
    layout->addLayout(scan);
    // Why the scanned number was not taken, under the field; the field is marked while it shows.
    serialProblem_ = new QLabel(central);
    serialProblem_->setWordWrap(true);
    serialProblem_->setFont(Sized(base, 14, true));
    serialProblem_->setStyleSheet("color: #c00000;");
    serialProblem_->hide();
    layout->addWidget(serialProblem_);
    serial_->setStyleSheet("QLineEdit[refused=\"true\"] { border: 2px solid #c00000; background: #ffe0e0; }");
    connect(serial_, &QLineEdit::textEdited, this, [this] { ShowSerialProblem(QString()); });

    steps_ = new QTableWidget(0, cColumns, central);
    steps_->setFont(Sized(base, 13, false));
    steps_->horizontalHeader()->setFont(Sized(base, 12, true));
    steps_->setHorizontalHeaderLabels({tr("No."), tr("Type"), tr("Description"), tr("Result"), tr("Value"),
                                       tr("Range"), tr("Instrument"), tr("Reason")});
    steps_->verticalHeader()->hide();
    steps_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    steps_->setSelectionMode(QAbstractItemView::NoSelection);
    steps_->setFocusPolicy(Qt::NoFocus);
    // Columns follow their contents as values come in; the description takes what is left.
    steps_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    steps_->horizontalHeader()->setSectionResizeMode(cTitle, QHeaderView::Stretch);
    layout->addWidget(steps_, 1);

    // The verdict's banner: the word, then the unit and the time it belongs to.
    banner_ = new QWidget(central);
    banner_->setAutoFillBackground(true);
    auto* bannerLayout = new QVBoxLayout(banner_);
    bannerLayout->setContentsMargins(8, 4, 8, 8);
    bannerLayout->setSpacing(0);
    verdict_ = new QLabel(banner_);
    verdict_->setAlignment(Qt::AlignCenter);
    verdict_->setMinimumHeight(120);
    verdict_->setFont(Sized(base, 72, true));
    verdictFor_ = new QLabel(banner_);
    verdictFor_->setAlignment(Qt::AlignCenter);
    verdictFor_->setWordWrap(true);
    verdictFor_->setFont(Sized(base, 26, true));
    bannerLayout->addWidget(verdict_);
    bannerLayout->addWidget(verdictFor_);
    layout->addWidget(banner_);
    // Why the run did not pass, in words the operator can act on.
    reason_ = new QLabel(central);
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    reason_->setFont(Sized(base, 16, false));
    layout->addWidget(reason_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton(tr("Cancel"), central);
    preview_ = new QPushButton(tr("Report preview"), central);
    print_ = new QPushButton(tr("Print report"), central);
    for (QPushButton* b : {cancel_, preview_, print_}) {
        b->setFocusPolicy(Qt::NoFocus);  // the scanner's keystrokes always reach the field
        b->setFont(Sized(base, 13, false));
        b->setMinimumHeight(40);
        buttons->addWidget(b);
    }
    open_->setFocusPolicy(Qt::NoFocus);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(serial_, &QLineEdit::returnPressed, this, &TStationWindow::StartRun);
    connect(open_, &QPushButton::clicked, this, [this] { OpenProject(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { box_.SetCancel(true); });
    connect(preview_, &QPushButton::clicked, this, [this] { box_.PrintPreview(); });
    connect(print_, &QPushButton::clicked, this, &TStationWindow::PrintReport);
    connect(&sender_, &TResultSender::Changed, this, &TStationWindow::ShowQueue);

    box_.OnEventNumerSeryjny = [this](TObject*, AnsiString& text, bool& ok) {
        text = A(scanned_);
        ok = !scanned_.isEmpty();
    };
    box_.OnEventBeforeRead = [this](TObject*, TTest*, int index) { ShowStep(index, "..."); };
    box_.OnEventAfterRead = [this](TObject*, TTest* step, int index, bool) {
        ShowStep(index, QString());
        // The station can no longer judge the unit, or the operator stopped: the run ends here.
        if (TTestBox::EndsRun(*step)) box_.SetCancel(true);
    };
    // The acceptor is asked for as a project is opened: one the record cannot hold opens nothing.
    box_.OnEventVerifyAkceptujacy = [this](TObject*, AnsiString& text, bool& ok) {
        ok = Acceptable(TOperatorField::Acceptor, text.ToQString());
        if (!ok) text = AnsiString();
    };
    if (!settings_.DebugLog.isEmpty()) {
        TTest::SetDebugLogFolder(A(QFileInfo(settings_.DebugLog).absoluteFilePath()));
        box_.SetDebug(true);
    }
    // Called only when the project stops on errors: the run stops.
    box_.OnEventAfterErrorRead = [](TObject*, TTest*, bool& cancel, int) { cancel = true; };

    SetBusy(false);
    ShowVerdict(QString(), QString());
    ShowQueue();
    ShowProject();
    OpenLine();
    lineWatch_.setInterval(kLineWatchMs);
    connect(&lineWatch_, &QTimer::timeout, this, &TStationWindow::CheckLine);
    lineWatch_.start();
    // The size it takes when it is not maximised (ShowAsSet): most of a 1920x1080 station screen.
    resize(1600, 960);
    if (!settings_.Project.isEmpty()) OpenProject(settings_.Project);
}

TStationWindow::~TStationWindow() { port_.Close(); }

void TStationWindow::ShowAsSet() {
    if (settings_.FullScreen)
        showFullScreen();
    else
        showMaximized();
}

bool TStationWindow::OpenLine() {
    if (port_.GetHandle()) return true;
    const bool open = port_.Open(A(settings_.Port)) == 1;
    ShowLine(open, open ? QString() : port_.LastErrorText().ToQString());
    return open;
}

void TStationWindow::CheckLine() {
    if (busy_) return;
    if (port_.GetHandle() && !port_.LineGone()) return;
    port_.Close();
    OpenLine();
}

void TStationWindow::ShowLine(bool open, const QString& why) {
    lineState_->setText(open ? tr("Tester line %1: open").arg(settings_.Port)
                             : tr("Tester line %1: cannot be opened").arg(settings_.Port));
    lineReason_->setText(open ? tr("The port is this station's while it runs.") : EscapeControls(why));
    lineState_->setProperty("state", open ? "ready" : "error");
    Paint(lineBand_, open ? "ready" : "error");
}

void TStationWindow::closeEvent(QCloseEvent* event) {
    // Busy from the tester's check before the run to the verdict.
    if (!busy_) {
        QMainWindow::closeEvent(event);
        return;
    }
    box_.SetCancel(true);
    closeAfterRun_ = true;
    event->ignore();
}

void TStationWindow::Error(const QString& text) { Prompt().MessageBox(A(text), A(tr("Test station")), mbOK | mbIconError); }

bool TStationWindow::OpenProject(const QString& file) {
    if (busy_) return false;
    QString name = file;
    if (name.isEmpty()) {
        TFileDialogOptions options;
        options.Title = A(tr("Open project"));
        options.Filter = A(tr("Projects (*.kvt)|*.kvt|Templates (*.tkvt)|*.tkvt"));
        options.DefaultExt = ".kvt";
        const auto chosen = Prompt().OpenFileName(options);
        if (!chosen) return false;
        name = chosen->ToQString();
    }
    const QFileInfo info(name);
    const AnsiString path = A(info.absoluteFilePath());
    // A project that would not run as it says is not opened (what was open stays); its warnings
    // are shown with it.
    const TProjectFindings findings = info.isFile() ? TTestBox::CheckFile(path) : TProjectFindings{};
    QStringList errors, warnings;
    for (const TProjectFinding& f : findings) (f.IsError() ? errors : warnings) << FindingLine(f);
    if (!errors.isEmpty()) {
        Error(tr("The project %1 has errors and is not opened:").arg(name) + "\n\n" + (errors + warnings).join("\n"));
        return false;
    }
    const bool loaded = info.isFile() && (name.endsWith(".tkvt") ? box_.LoadTemplate(path) : box_.Load(path));
    if (!loaded || box_.Count() == 0) {
        Error(info.isFile() ? tr("The project %1 cannot be opened.").arg(name)
                            : tr("The project %1 cannot be opened: there is no such file.").arg(name));
        reportReady_ = false;
        ShowProject();
        SetBusy(false);
        return false;
    }
    settings_.Project = info.absoluteFilePath();
    reportReady_ = false;
    ShowProject();
    SetBusy(false);
    project_->setToolTip(warnings.join("\n"));
    if (!warnings.isEmpty())
        statusBar()->showMessage(tr("Project opened with %n remark(s): %1", nullptr, int(warnings.size())).arg(warnings.first()));
    serial_->setFocus();
    return true;
}

QString TStationWindow::HardwareVersion() const {
    return settings_.HardwareVersion.isEmpty() ? box_.OracleWersja().ToQString()
                                               : settings_.HardwareVersion;
}

void TStationWindow::ShowProject() {
    project_->setText(box_.Count() ? box_.ProjectName().ToQString() : tr("No project"));
    const QString version = box_.Count() ? HardwareVersion() : QString();
    station_->setText(tr("Station: %1").arg(settings_.StationName) +
                      (version.isEmpty() ? QString() : "   " + tr("Hardware version: %1").arg(version)));
    steps_->setRowCount(box_.Count());
    for (int i = 1; i <= box_.Count(); ++i) {
        const TStepResult r = StepResult(*box_.Get(i), i);
        const QStringList cells{QString::number(i), r.Type, r.Title, QString(), QString(), r.Range, QString(), QString()};
        for (int c = 0; c < cColumns; ++c) steps_->setItem(i - 1, c, new QTableWidgetItem(cells[c]));
    }
    ShowVerdict(QString(), QString());
}

void TStationWindow::ShowStep(int index, const QString& state) {
    TTest* step = box_.Get(index);
    if (!step || index > steps_->rowCount()) return;
    const int row = index - 1;
    if (!state.isEmpty()) {
        steps_->item(row, cState)->setText(state);
        steps_->item(row, cState)->setBackground(QColor("#fff3b0"));
        steps_->scrollToItem(steps_->item(row, cState));
        return;
    }
    const TStepResult r = StepResult(*step, index);
    const TShownOutcome shown = Shown(r.Outcome);
    steps_->item(row, cState)->setText(Tr(shown.Text));
    steps_->item(row, cState)->setBackground(QColor(shown.Colour));
    steps_->item(row, cState)->setToolTip(r.Reason);
    steps_->item(row, cValue)->setText(r.Value);
    steps_->item(row, cRange)->setText(r.Range);
    steps_->item(row, cInstrument)->setText(r.Instrument);
    steps_->item(row, cReason)->setText(r.Reason);
    steps_->item(row, cReason)->setToolTip(r.Reason);
}

void TStationWindow::ShowVerdict(const QString& text, const QString& colour, const QString& reason,
                                 const QString& belongsTo) {
    verdict_->setText(text);
    verdictFor_->setText(belongsTo);
    verdictFor_->setVisible(!belongsTo.isEmpty());
    reason_->setText(reason);
    QPalette p = banner_->palette();
    p.setColor(QPalette::Window, colour.isEmpty() ? palette().color(QPalette::Window) : QColor(colour));
    banner_->setPalette(p);
}

void TStationWindow::ShowNotTested(const QString& what, const QString& reason) {
    ShowVerdict(QString(), "#d8d8d8", reason, what);
}

void TStationWindow::ShowQueue() {
    const int waiting = sender_.Waiting();
    const int refused = sender_.RefusedCount();
    QString headline, state;
    if (!sender_.Configured()) {
        headline = tr("Database: none set");
        state = "off";
    } else {
        switch (sender_.State()) {
            case TDatabaseState::Unchecked:
                headline = tr("Database: checking...");
                state = "waiting";
                break;
            case TDatabaseState::Ready:
                headline = tr("Database: ready");
                state = "ready";
                break;
            case TDatabaseState::BadUrl:
                headline = tr("Database: wrong address");
                state = "error";
                break;
            case TDatabaseState::Unreachable:
                headline = tr("Database: no connection");
                state = "error";
                break;
            case TDatabaseState::NoSchema:
                headline = tr("Database: no result tables (lumora-db init)");
                state = "error";
                break;
        }
    }
    QStringList counts{waiting < 0 ? tr("records waiting: unknown") : tr("%n record(s) waiting", nullptr, waiting)};
    if (state == "ready" && waiting > 0) state = "waiting";
    // Records the database refused for good wait aside for a person (lumora-db queue): the
    // operator must see them.
    if (refused > 0) {
        counts << tr("%n refused", nullptr, refused);
        state = "error";
    }
    dbState_->setText(headline + "  \u00b7  " + counts.join("  \u00b7  "));
    dbState_->setProperty("state", state);
    QStringList why;
    if (!sender_.Configured()) why << tr("Records wait in this station's queue; no database is set (--db or the Database setting).");
    // The database's and the record's words may hold anything: shown with their controls written out.
    for (const QString& said : {sender_.LastError(), sender_.LastRefusal()})
        if (!said.isEmpty()) why << EscapeControls(said);
    if (refused > 0) why << tr("Refused records are kept aside: see lumora-db queue.");
    dbReason_->setText(why.join("\n"));
    Paint(dbBand_, state);
}

void TStationWindow::SetBusy(bool busy) {
    busy_ = busy;
    cancel_->setEnabled(busy);
    open_->setEnabled(!busy);
    const bool report = !busy && reportReady_ && box_.Count() > 0;
    preview_->setEnabled(report);
    print_->setEnabled(report);
    serial_->setReadOnly(busy);
}

void TStationWindow::PrintReport() {
    if (!reportReady_) return;
    TPrinter& printer = Printer();
    QPrinter* q = printer.QtPrinter();
    if (!q) return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QDir(documents.isEmpty() ? QDir::homePath() : documents)
                             .filePath(ReportFileName(box_.NumerSeryjny().ToQString(), QDate::currentDate()));
    // The title names the PDF where the dialog makes the name from it; the PDF is offered first
    // until the operator picks a printer, which is then kept.
    printer.SetTitle(A(QFileInfo(file).completeBaseName()));
    if (!printerChosen_) q->setOutputFileName(file);
    if (!Prompt().PrintDialog(*q)) return;
    printerChosen_ = q->outputFormat() == QPrinter::NativeFormat;
    if (!box_.PrintReport(printer)) Error(tr("The report could not be printed."));
}

bool TStationWindow::Acceptable(TOperatorField field, const QString& value) {
    // The reason names the field ("the inspector \"...\" is 14 characters; ...").
    const QString why = OperatorInputProblem(field, value);
    if (!why.isEmpty()) Error(tr("Not accepted: %1.").arg(EscapeControls(why)));
    return why.isEmpty();
}

void TStationWindow::ShowSerialProblem(const QString& why) {
    serialProblem_->setText(why.isEmpty() ? QString() : tr("Serial number not accepted: %1.").arg(EscapeControls(why)));
    serialProblem_->setVisible(!why.isEmpty());
    serial_->setProperty("refused", !why.isEmpty());
    // The style follows the property only when it is applied again.
    serial_->style()->unpolish(serial_);
    serial_->style()->polish(serial_);
}

void TStationWindow::RegisterProject() {
    TDatabase db;
    db.SetConnectionString(A(settings_.Database));
    try {
        const int number = RegisterTemplate(box_, db);
        statusBar()->showMessage(tr("The project is registered in the result database as template %1.").arg(number));
    } catch (const TStoreError& e) {
        statusBar()->showMessage(tr("The project could not be registered as a template (%1); its records carry template 0.")
                                     .arg(EscapeControls(RedactedUrl(QString::fromUtf8(e.what())))));
    }
}

void TStationWindow::StartRun() {
    const QString typed = serial_->text();
    if (busy_) {
        // The field takes nothing during a run; the scan is said to be lost.
        reason_->setText(tr("Scan ignored: the unit %1 is still being tested. Scan the next unit after its verdict.")
                             .arg(EscapeControls(scanned_)));
        return;
    }
    if (typed.isEmpty()) {
        ShowNotTested(tr("Empty scan ignored: scan the unit's serial number"));
        return;
    }
    const QString serial = typed.trimmed();
    const QString shownSerial = EscapeControls(serial.isEmpty() ? typed : serial);
    // A number the record cannot hold is refused before anything else: the field says why and
    // keeps it selected, so that the next scan replaces it.
    if (const QString why = OperatorInputProblem(TOperatorField::Serial, serial.isEmpty() ? typed : serial);
        !why.isEmpty()) {
        ShowSerialProblem(why);
        ShowNotTested(tr("Serial number not accepted: nothing was tested"));
        serial_->selectAll();
        serial_->setFocus();
        return;
    }
    ShowSerialProblem(QString());
    auto refuse = [&](const QString& why) {
        ShowNotTested(tr("%1: not tested").arg(shownSerial), why);
        Error(why);
    };
    if (box_.Count() == 0) return refuse(tr("Open a project first."));
    if (!port_.GetHandle() && !OpenLine())
        return refuse(tr("The tester line %1 cannot be opened: %2").arg(settings_.Port, port_.LastErrorText().ToQString()));
    // The station's hardware version goes over the project's, as lumora-run's option does.
    if (!settings_.HardwareVersion.isEmpty()) box_.SetOracleWersja(A(settings_.HardwareVersion));
    // Every judged run makes a record (queued when no database is set, for a later one), and a
    // record cannot go without the hardware version.
    if (box_.OracleWersja().IsEmpty())
        return refuse(tr("The project names no hardware version, which the record in the result database needs: "
                         "set the project's key OracleWersja, or give the station --hardware-version or the "
                         "HardwareVersion setting."));
    if (const QString why = OperatorInputProblem(TOperatorField::HardwareVersion, box_.OracleWersja().ToQString());
        !why.isEmpty())
        return refuse(settings_.HardwareVersion.isEmpty()
                          ? tr("Not accepted: %1 (the project's key OracleWersja). Correct OracleWersja, or give "
                               "--hardware-version or the HardwareVersion setting.").arg(EscapeControls(why))
                          : tr("Not accepted: %1 (--hardware-version or the HardwareVersion setting).")
                                .arg(EscapeControls(why)));
    if (settings_.RegisterTemplate && box_.OracleTemplateNr() == 0 && !settings_.Database.isEmpty()) RegisterProject();
    // The inspector is asked for before the tester hears anything (and kept for the next units).
    if (box_.PromptSPR() && box_.Sprawdzajacy().IsEmpty()) {
        AnsiString inspector;
        if (!Prompt().InputQuery(A(tr("Inspector")), A(tr("Enter the inspector's name.")), inspector)) {
            ShowNotTested(tr("%1: not tested").arg(shownSerial));
            return;
        }
        if (!Acceptable(TOperatorField::Inspector, inspector.ToQString())) {
            ShowNotTested(tr("%1: not tested").arg(shownSerial));
            return;
        }
        box_.SetSprawdzajacy(inspector);
    }
    scanned_ = serial;
    box_.SetNumerSeryjny(A(scanned_));
    ShowProject();
    ShowVerdict("TEST", "#fff3b0", QString(),
                tr("Unit %1  \u00b7  testing since %2").arg(shownSerial, QTime::currentTime().toString("HH:mm:ss")));
    reportReady_ = false;
    SetBusy(true);
    // The tester's line is opened again when it went away (an adapter re-plugged, the tester
    // restarted), and the tester must answer before the unit is tested.
    if (box_.ReadyForRun(&port_)) box_.Go(&port_);
    // After anything but a clean pass the tester is given back (no channel routed, unlocked).
    box_.ReleaseAfterRun(&port_);
    const TOutcome outcome = box_.RunOutcome();
    // The steps the run never reached say so.
    bool anyStepRan = false;
    for (int i = 1; i <= box_.Count(); ++i) {
        if (box_.Get(i)->Outcome() == TOutcome::NotRun)
            ShowStep(i, QString());
        else
            anyStepRan = true;
    }
    // A report is there for a unit that was judged, and for a station error that came after
    // some steps (it shows where); not for a cancel, nor for a run that never reached a step.
    reportReady_ = Recorded(outcome) || (outcome == TOutcome::StationError && anyStepRan);
    SetBusy(false);
    if (port_.GetHandle()) ShowLine(true);
    const QString reason = box_.RunReason().ToQString();
    const QString belongsTo =
        tr("Unit %1  \u00b7  %2").arg(shownSerial, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"));
    switch (outcome) {
        case TOutcome::Passed: ShowVerdict(Tr("PASS"), "#30c030", QString(), belongsTo); break;
        case TOutcome::Failed: ShowVerdict(Tr("FAIL"), "#e03030", reason, belongsTo); break;
        case TOutcome::Cancelled: ShowVerdict(Tr("CANCELLED"), "#d0d0d0", reason, belongsTo); break;
        case TOutcome::StationError:
        case TOutcome::NotRun:
            ShowVerdict(Tr("ERROR"), "#ffa500",
                        (reason.isEmpty() ? tr("The run did not start.") : reason) + "\n" +
                            tr("Nothing was recorded; check the tester and test the unit again."),
                        belongsTo);
            break;
    }
    // Only a run that judged the unit, passed or failed, is recorded.
    if (Recorded(outcome)) {
        QString error;
        if (!queue_.Enqueue(RecordOf(box_, NewRunId(), settings_.StationName), error, settings_.Database))
            Error(tr("The test result was not saved in the queue: %1").arg(error));
        sender_.SendPending();
    }
    ShowQueue();
    serial_->clear();
    serial_->setFocus();
    if (closeAfterRun_) close();
}

}  // namespace station
