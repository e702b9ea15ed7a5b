#include "StationWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <lumora/database/OperatorInput.h>
#include <lumora/platform/Prompt.h>
#include <lumora/testing/Test.h>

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
        case TOutcome::Passed: return {"PASS", "#b6f2b6"};
        case TOutcome::Failed: return {"FAIL", "#ffb3b3"};
        case TOutcome::StationError: return {"BŁĄD", "#ffd27f"};
        case TOutcome::Cancelled: return {"PRZERWANY", "#d0d0d0"};
        case TOutcome::NotRun: break;
    }
    return {"nie wykonany", "#eeeeee"};
}
}  // namespace

TStationWindow::TStationWindow(const TStationSettings& settings, TResultQueue& queue, TResultSender& sender)
    : settings_(settings), queue_(queue), sender_(sender) {
    setWindowTitle("Lumora - stanowisko testowe");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    project_ = new QLabel(central);
    QFont bold = project_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 4);
    project_->setFont(bold);
    open_ = new QPushButton("Otwórz projekt...", central);
    top->addWidget(project_, 1);
    top->addWidget(open_);
    layout->addLayout(top);

    auto* scan = new QHBoxLayout;
    auto* label = new QLabel("Numer seryjny:", central);
    serial_ = new QLineEdit(central);
    serial_->setPlaceholderText("zeskanuj kod kreskowy");
    QFont big = serial_->font();
    big.setPointSize(big.pointSize() + 8);
    serial_->setFont(big);
    label->setFont(big);
    scan->addWidget(label);
    scan->addWidget(serial_, 1);
    layout->addLayout(scan);
    // Why the scanned number was not taken, under the field; the field is marked while it shows.
    serialProblem_ = new QLabel(central);
    serialProblem_->setWordWrap(true);
    serialProblem_->setStyleSheet("color: #c00000; font-weight: bold;");
    serialProblem_->hide();
    layout->addWidget(serialProblem_);
    serial_->setStyleSheet("QLineEdit[refused=\"true\"] { border: 2px solid #c00000; background: #ffe0e0; }");
    connect(serial_, &QLineEdit::textEdited, this, [this] { ShowSerialProblem(QString()); });

    steps_ = new QTableWidget(0, cColumns, central);
    steps_->setHorizontalHeaderLabels({"Nr", "Typ", "Opis", "Wynik", "Wartość", "Zakres", "Przyrząd", "Przyczyna"});
    steps_->verticalHeader()->hide();
    steps_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    steps_->setSelectionMode(QAbstractItemView::NoSelection);
    steps_->setFocusPolicy(Qt::NoFocus);
    // Columns follow their contents as values come in; the description takes what is left.
    steps_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    steps_->horizontalHeader()->setSectionResizeMode(cTitle, QHeaderView::Stretch);
    layout->addWidget(steps_, 1);

    verdict_ = new QLabel(central);
    verdict_->setAlignment(Qt::AlignCenter);
    verdict_->setMinimumHeight(120);
    QFont huge = verdict_->font();
    huge.setPointSize(60);
    huge.setBold(true);
    verdict_->setFont(huge);
    verdict_->setAutoFillBackground(true);
    layout->addWidget(verdict_);
    // Why the run did not pass, in words the operator can act on.
    reason_ = new QLabel(central);
    reason_->setAlignment(Qt::AlignCenter);
    reason_->setWordWrap(true);
    QFont reasonFont = reason_->font();
    reasonFont.setPointSize(reasonFont.pointSize() + 4);
    reason_->setFont(reasonFont);
    layout->addWidget(reason_);

    auto* buttons = new QHBoxLayout;
    cancel_ = new QPushButton("Przerwij", central);
    preview_ = new QPushButton("Podgląd raportu", central);
    print_ = new QPushButton("Drukuj raport", central);
    for (QPushButton* b : {cancel_, preview_, print_}) {
        b->setFocusPolicy(Qt::NoFocus);  // the scanner's keystrokes always reach the field
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    setCentralWidget(central);
    queueState_ = new QLabel(this);
    statusBar()->addPermanentWidget(queueState_);

    connect(serial_, &QLineEdit::returnPressed, this, &TStationWindow::StartRun);
    connect(open_, &QPushButton::clicked, this, [this] { OpenProject(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { box_.SetCancel(true); });
    connect(preview_, &QPushButton::clicked, this, [this] { box_.PrintPreview(); });
    connect(print_, &QPushButton::clicked, this, [this] { box_.PrintPages(nullptr); });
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
        ok = Acceptable(TOperatorField::Acceptor, "akceptującego", text.ToQString());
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
    resize(900, 640);
    if (!settings_.Project.isEmpty()) OpenProject(settings_.Project);
}

TStationWindow::~TStationWindow() { port_.Close(); }

void TStationWindow::closeEvent(QCloseEvent* event) {
    if (!box_.Running()) {
        QMainWindow::closeEvent(event);
        return;
    }
    box_.SetCancel(true);
    closeAfterRun_ = true;
    event->ignore();
}

void TStationWindow::Error(const QString& text) {
    Prompt().MessageBox(A(text), "Stanowisko testowe", mbOK | mbIconError);
}

bool TStationWindow::OpenProject(const QString& file) {
    if (box_.Running()) return false;
    QString name = file;
    if (name.isEmpty()) {
        TFileDialogOptions options;
        options.Title = "Otwórz"_ansi;
        options.Filter = "Projekty (*.kvt)|*.kvt|Szablony (*.tkvt)|*.tkvt";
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
        Error("Projekt " + name + " ma błędy i nie zostanie otwarty:\n\n" + (errors + warnings).join("\n"));
        return false;
    }
    const bool loaded = info.isFile() && (name.endsWith(".tkvt") ? box_.LoadTemplate(path) : box_.Load(path));
    if (!loaded || box_.Count() == 0) {
        Error("Nie można otworzyć projektu " + name + (info.isFile() ? QString() : ": nie ma takiego pliku") + ".");
        ShowProject();
        return false;
    }
    settings_.Project = info.absoluteFilePath();
    ShowProject();
    project_->setToolTip(warnings.join("\n"));
    if (!warnings.isEmpty())
        statusBar()->showMessage(QString("Projekt otwarty z uwagami (%1): %2").arg(warnings.size()).arg(warnings.first()));
    serial_->setFocus();
    return true;
}

void TStationWindow::ShowProject() {
    project_->setText(box_.Count() ? box_.ProjectName().ToQString() : "Brak projektu");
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
    steps_->item(row, cState)->setText(QString::fromUtf8(shown.Text));
    steps_->item(row, cState)->setBackground(QColor(shown.Colour));
    steps_->item(row, cState)->setToolTip(r.Reason);
    steps_->item(row, cValue)->setText(r.Value);
    steps_->item(row, cRange)->setText(r.Range);
    steps_->item(row, cInstrument)->setText(r.Instrument);
    steps_->item(row, cReason)->setText(r.Reason);
    steps_->item(row, cReason)->setToolTip(r.Reason);
}

void TStationWindow::ShowVerdict(const QString& text, const QString& colour, const QString& reason) {
    verdict_->setText(text);
    reason_->setText(reason);
    QPalette p = verdict_->palette();
    p.setColor(QPalette::Window, colour.isEmpty() ? palette().color(QPalette::Window) : QColor(colour));
    verdict_->setPalette(p);
}

void TStationWindow::ShowQueue() {
    const int waiting = sender_.Waiting();
    QString state;
    switch (sender_.State()) {
        case TDatabaseState::Unchecked: state = "nie sprawdzona"; break;
        case TDatabaseState::Ready: state = "OK"; break;
        case TDatabaseState::BadUrl: state = "błędny adres"; break;
        case TDatabaseState::Unreachable: state = "brak połączenia"; break;
        case TDatabaseState::NoSchema: state = "brak tabel wyników (lumora-db init)"; break;
    }
    QString text = sender_.Configured() ? "Baza danych: " + state : QString("Baza danych: nie skonfigurowana");
    text += QString("  |  W kolejce: %1").arg(waiting < 0 ? QString("?") : QString::number(waiting));
    // Records the database refused for good wait aside for a person (lumora-db queue).
    const int refused = sender_.RefusedCount();
    if (refused > 0) text += QString("  |  Odrzucone: %1").arg(refused);
    queueState_->setText(text);
    queueState_->setToolTip(QStringList{sender_.LastError(), sender_.LastRefusal()}.filter(QRegularExpression(".")).join("\n"));
}

void TStationWindow::SetBusy(bool busy) {
    cancel_->setEnabled(busy);
    open_->setEnabled(!busy);
    preview_->setEnabled(!busy);
    print_->setEnabled(!busy);
    serial_->setReadOnly(busy);
}

bool TStationWindow::Acceptable(TOperatorField field, const QString& whom, const QString& value) {
    const QString why = OperatorInputProblem(field, value);
    if (!why.isEmpty()) Error("Nie przyjęto " + whom + ": " + EscapeControls(why) + ".");
    return why.isEmpty();
}

void TStationWindow::ShowSerialProblem(const QString& why) {
    serialProblem_->setText(why.isEmpty() ? QString() : "Nie przyjęto numeru seryjnego: " + EscapeControls(why) + ".");
    serialProblem_->setVisible(!why.isEmpty());
    serial_->setProperty("refused", !why.isEmpty());
    // The style follows the property only when it is applied again.
    serial_->style()->unpolish(serial_);
    serial_->style()->polish(serial_);
}

void TStationWindow::StartRun() {
    if (box_.Running()) return;
    const QString typed = serial_->text();
    if (typed.isEmpty()) return;
    scanned_ = typed.trimmed();
    // A number the record cannot hold is refused before anything else: the field says why and
    // keeps it selected, so that the next scan replaces it.
    if (const QString why = OperatorInputProblem(TOperatorField::Serial, scanned_.isEmpty() ? typed : scanned_);
        !why.isEmpty()) {
        ShowSerialProblem(why);
        serial_->selectAll();
        serial_->setFocus();
        return;
    }
    ShowSerialProblem(QString());
    if (box_.Count() == 0) {
        Error("Najpierw otwórz projekt.");
        return;
    }
    if (!port_.GetHandle() && port_.Open(A(settings_.Port)) != 1) {
        Error("Nie można otworzyć linii testera " + settings_.Port + ": " + port_.LastErrorText().ToQString());
        return;
    }
    if (sender_.Configured() && box_.OracleWersja().IsEmpty()) {
        Error("Projekt nie podaje wersji elektroniki, której wymaga zapis wyniku do bazy danych.");
        return;
    }
    if (sender_.Configured() && !Acceptable(TOperatorField::HardwareVersion, "wersji elektroniki z projektu",
                                            box_.OracleWersja().ToQString()))
        return;
    // The inspector is asked for before the tester hears anything (and kept for the next units).
    if (box_.PromptSPR() && box_.Sprawdzajacy().IsEmpty()) {
        AnsiString inspector;
        if (!Prompt().InputQuery("Sprawdzający"_ansi, "Podaj imię i nazwisko."_ansi, inspector)) return;
        if (!Acceptable(TOperatorField::Inspector, "sprawdzającego", inspector.ToQString())) return;
        box_.SetSprawdzajacy(inspector);
    }
    box_.SetNumerSeryjny(A(scanned_));
    ShowProject();
    ShowVerdict("TEST", "#fff3b0");
    SetBusy(true);
    // The tester's line is opened again when it went away (an adapter re-plugged, the tester
    // restarted), and the tester must answer before the unit is tested.
    if (box_.ReadyForRun(&port_)) box_.Go(&port_);
    // After anything but a clean pass the tester is given back (no channel routed, unlocked).
    box_.ReleaseAfterRun(&port_);
    const TOutcome outcome = box_.RunOutcome();
    SetBusy(false);
    // The steps the run never reached say so.
    for (int i = 1; i <= box_.Count(); ++i)
        if (box_.Get(i)->Outcome() == TOutcome::NotRun) ShowStep(i, QString());
    const QString reason = box_.RunReason().ToQString();
    switch (outcome) {
        case TOutcome::Passed: ShowVerdict("PASS", "#30c030"); break;
        case TOutcome::Failed: ShowVerdict("FAIL", "#e03030", reason); break;
        case TOutcome::Cancelled: ShowVerdict("PRZERWANY", "#d0d0d0", reason); break;
        case TOutcome::StationError:
        case TOutcome::NotRun:
            ShowVerdict("BŁĄD", "#ffa500",
                        (reason.isEmpty() ? QString("the run did not start") : reason) + "\nNic nie zapisano; sprawdź tester i przetestuj ponownie.");
            break;
    }
    // Only a run that judged the unit, passed or failed, is recorded.
    if (Recorded(outcome)) {
        QString error;
        if (!queue_.Enqueue(RecordOf(box_, NewRunId(), settings_.StationName), error, settings_.Database))
            Error("Wynik testu nie został zapisany w kolejce: " + error);
        sender_.SendPending();
    }
    ShowQueue();
    serial_->clear();
    serial_->setFocus();
    if (closeAfterRun_) close();
}

}  // namespace station
