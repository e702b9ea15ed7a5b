/*
 * Shows what a GPS receiver sends through a TGps_NMEA component. TViewWidget gives the component a
 * QImage-backed canvas sized to the widget, and shows that image centred. TDataLabel shows device
 * text escaped and elided, at a size that does not depend on the text. TMonitorWindow builds the
 * form, the table and the two views, then hooks the component's events. Each frame is counted and
 * clears any stale mark; position, GSA and VTG events refresh the form; a finished satellite
 * update rebuilds the table; GSV events repaint the views. Connect opens com_ before enabling the
 * component, and a 500 ms timer watches for a hang-up or for silence.
 */
#include "MonitorWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/Prompt.h"
#include "platform/SerialDevice.h"

namespace lumora::gpsmonitor {

// Bars get a wide minimum and the sky plot a square one, matching the image shapes that
// resizeEvent makes.
TViewWidget::TViewWidget(TGps_NMEA& gps, TKind kind, QWidget* parent) : QWidget(parent), gps_(gps), kind_(kind) {
    setMinimumSize(kind == TKind::Bars ? QSize(320, 120) : QSize(240, 240));
}

void TViewWidget::resizeEvent(QResizeEvent*) {
    // A new image and canvas of the new size, handed to the component, redrawn at once.
    if (kind_ == TKind::Bars)
        gps_.SetBarCanvas(nullptr, 0, 0);
    else
        gps_.SetSkyCanvas(nullptr, 0, 0);
    // The component was taken off the old canvas just above, before the canvas is destroyed here,
    // so it is never left holding a freed canvas.
    canvas_.reset();
    // The sky plot fills its canvas: a square one keeps the disc round.
    const QSize size = kind_ == TKind::Bars ? this->size() : QSize(std::min(width(), height()), std::min(width(), height()));
    // Example: a 300x200 sky widget gets a 200x200 image, while a bars widget of the same size
    // gets all 300x200.
    image_ = QImage(size, QImage::Format_RGB32);
    // Background colour goes in before the component draws, so any part it leaves untouched still
    // matches the window.
    image_.fill(ColorToQColor(clBtnFace));
    // The canvas keeps image_'s address, and image_ is replaced only after the old canvas is gone.
    canvas_ = std::make_unique<TCanvas>(&image_);
    if (kind_ == TKind::Bars) {
        gps_.SetBarCanvas(canvas_.get(), size.width(), size.height());
        // Drawn at once, so the new image is not shown blank while waiting for the component's
        // next redraw.
        gps_.DisplayBar();
    } else {
        gps_.SetSkyCanvas(canvas_.get(), size.width(), size.height());
        gps_.DisplaySky();
    }
}

void TViewWidget::paintEvent(QPaintEvent*) {
    if (canvas_) canvas_->Release();  // finish the component's drawing before showing it
    QPainter p(this);
    // Centred: a 200-wide image in a 300-wide widget is drawn at x = 50; a bars image fills its
    // widget and lands at 0,0.
    p.drawImage((width() - image_.width()) / 2, (height() - image_.height()) / 2, image_);
}

TDataLabel::TDataLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // sized by sizeHint, never by the text
    SetValue(text);
}

void TDataLabel::SetValue(const QString& text) {
    // value_ holds the escaped text, so eliding measures the characters that are actually shown
    // and Value() returns them.
    value_ = EscapeControls(text);
    Elide();
}

void TDataLabel::Elide() {
    // Width is clamped at zero, so a label that has not been laid out yet never passes a negative
    // width.
    const QString shown = fontMetrics().elidedText(value_, Qt::ElideRight, std::max(contentsRect().width(), 0));
    setText(shown);
    // A tooltip appears only when the text was cut, and then holds at most the first 1000
    // characters of the full value.
    setToolTip(shown == value_ ? QString() : value_.left(1000));
}

void TDataLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    // The base class runs first, so Elide sees the new contentsRect width.
    Elide();
}

// 24 average characters wide and one text line plus 2 pixels high, whatever the value holds.
QSize TDataLabel::sizeHint() const { return {fontMetrics().averageCharWidth() * 24, fontMetrics().height() + 2}; }
QSize TDataLabel::minimumSizeHint() const { return {fontMetrics().averageCharWidth() * 8, fontMetrics().height() + 2}; }

TDataLabel* TMonitorWindow::AddValue(QFormLayout* form, const char* caption) {
    auto* value = new TDataLabel("-");
    value->setObjectName(caption);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = value->font();
    // A monospace font gives every character the same width, so values that change keep their
    // shape from one update to the next.
    f.setFamily("monospace");
    value->setFont(f);
    form->addRow(tr(caption), value);
    return value;
}

TMonitorWindow::TMonitorWindow(const QString& port, int baud) {
    setWindowTitle(tr("Lumora GPS monitor"));
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Port:")));
    port_ = new QLineEdit(port);
    port_->setToolTip(tr("COM1..COM256, or a device path such as /dev/ttyUSB0"));
    top->addWidget(port_);
    top->addWidget(new QLabel(tr("Baud:")));
    baud_ = new QSpinBox;
    // The same range main accepts for --baud.
    baud_->setRange(110, 256000);
    baud_->setValue(baud);
    top->addWidget(baud_);
    connect_ = new QPushButton(tr("Connect"));
    top->addWidget(connect_);
    top->addStretch();
    outer->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* posBox = new QGroupBox(tr("Position"));
    auto* form = new QFormLayout(posBox);
    // QT_TR_NOOP passes the English text through unchanged; AddValue translates it for the row and
    // keeps it as the label's name.
    latitude_ = AddValue(form, QT_TR_NOOP("Latitude"));
    longitude_ = AddValue(form, QT_TR_NOOP("Longitude"));
    altitude_ = AddValue(form, QT_TR_NOOP("Altitude (m)"));
    time_ = AddValue(form, QT_TR_NOOP("Time (UTC)"));
    date_ = AddValue(form, QT_TR_NOOP("Date"));
    fix_ = AddValue(form, QT_TR_NOOP("Fix"));
    navigation_ = AddValue(form, QT_TR_NOOP("Navigation"));
    status_ = AddValue(form, QT_TR_NOOP("Status"));
    mode_ = AddValue(form, QT_TR_NOOP("Mode"));
    dops_ = AddValue(form, QT_TR_NOOP("PDOP / HDOP / VDOP"));
    speed_ = AddValue(form, QT_TR_NOOP("Speed (kn / km/h)"));
    course_ = AddValue(form, QT_TR_NOOP("Course"));
    satellites_ = AddValue(form, QT_TR_NOOP("Satellites used / in view"));
    body->addWidget(posBox);

    auto* satBox = new QGroupBox(tr("Satellites"));
    auto* satLayout = new QVBoxLayout(satBox);
    // Five columns; ShowSatellites rebuilds the rows each time the component finishes a satellite
    // update.
    table_ = new QTableWidget(0, 5);
    table_->setHorizontalHeaderLabels({"PRN", tr("Elev."), tr("Azim."), "C/N0", tr("Used")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumWidth(260);
    satLayout->addWidget(table_);
    body->addWidget(satBox);

    auto* viewBox = new QGroupBox(tr("Signal and sky"));
    auto* viewLayout = new QVBoxLayout(viewBox);
    // Both views draw through gps_, a member built before the constructor body runs.
    bars_ = new TViewWidget(gps_, TViewWidget::TKind::Bars);
    sky_ = new TViewWidget(gps_, TViewWidget::TKind::Sky);
    viewLayout->addWidget(bars_, 1);
    // The sky plot gets twice the share of spare height that the bars get.
    viewLayout->addWidget(sky_, 2);
    body->addWidget(viewBox, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);

    frame_ = new TDataLabel;
    frame_->setObjectName("frame");
    statusBar()->addWidget(frame_, 1);

    timer_.SetEnabled(false);
    // The component works through com_ and timer_; the port is opened only in Connect.
    gps_.SetPortRS(&com_);
    gps_.SetTimer(&timer_);
    // Each complete sentence bumps the count and restamps lastFrameAt_, which CheckAlive measures
    // silence from; the first sentence after a stale mark clears the status message and redraws
    // the form, replacing the "(stale)" values.
    gps_.OnFrameComplete = [this](TObject*, const AnsiString& frame) {
        ++frames_;
        lastFrameAt_ = TickCount64();
        // %n picks the plural form from frames_; %1 is the sentence just received.
        frame_->SetValue(tr("%n sentence(s)   last: %1", nullptr, frames_).arg(frame.ToQString()));
        if (stale_) {
            stale_ = false;
            statusBar()->clearMessage();
            ShowPosition();
        }
    };
    // Position, GSA and VTG events each redraw the whole form, since ShowPosition re-reads every
    // field.
    gps_.OnPositionChange = [this](TObject*) { ShowPosition(); };
    gps_.OnFrameGPGSA = [this](TObject*, const AnsiString&) { ShowPosition(); };
    gps_.OnFrameGPVTG = [this](TObject*, const AnsiString&) { ShowPosition(); };
    // The component has drawn both views by the time the GSV sentence's own event fires.
    gps_.OnSatelitaChangeComplete = [this](TObject*) { ShowSatellites(); };
    // Only schedules paintEvent, which releases the canvases and shows what the component drew.
    gps_.OnFrameGPGSV = [this](TObject*, const AnsiString&) {
        bars_->update();
        sky_->update();
    };

    // Silence is therefore noticed up to 500 ms late: with staleMs_ at 3000, the stale mark
    // appears after 3.0 to 3.5 s without a sentence.
    alive_.setInterval(500);
    connect(&alive_, &QTimer::timeout, this, &TMonitorWindow::CheckAlive);
    // The button toggles on the component's own enabled state, not on the button's text.
    connect(connect_, &QPushButton::clicked, this, [this] {
        if (gps_.Enabled())
            Disconnect();
        else
            Connect();
    });
    resize(1100, 620);
}

bool TMonitorWindow::Connect() {
    const AnsiString port = AnsiString::FromQString(port_->text().trimmed());
    auto fail = [this](const QString& why) {
        statusBar()->showMessage(why);
        Prompt().MessageBox(AnsiString::FromQString(why), AnsiString::FromQString(windowTitle()), mbOK);
        return false;
    };
    // The port opened is the one named, never one the component's name rule puts in its place.
    if (ComPortPath(port).empty())
        return fail(tr("%1 is not a port name: COM1..COM256, or a device path such as /dev/ttyUSB0").arg(port.ToQString()));
    // The speed is set before Open, so the port opens at the speed shown in the spin box.
    com_.SetBaudRate(baud_->value());
    // The serial layer's reasons are the library's own texts.
    if (!com_.Open(port)) return fail(com_.LastErrorText().IsEmpty() ? tr("the port cannot be opened") : com_.LastErrorText().ToQString());
    gps_.SetEnable(true);  // opens the same port again, as the component does
    // Same message rule as above: com_'s last error text, or a generic one when it has none.
    if (!gps_.Enabled()) return fail(com_.LastErrorText().IsEmpty() ? tr("the port cannot be opened") : com_.LastErrorText().ToQString());
    connect_->setText(tr("Disconnect"));
    // Port and speed are locked while connected, so the fields always match the open port.
    port_->setEnabled(false);
    baud_->setEnabled(false);
    frame_->SetValue(tr("listening on %1").arg(QString::fromStdString(com_.DeviceDescription())));
    // Silence is counted from the moment of connecting, so a receiver gets the full staleMs_ to
    // send its first sentence.
    lastFrameAt_ = TickCount64();
    stale_ = false;
    alive_.start();
    return true;
}

void TMonitorWindow::Disconnect() {
    // The watch stops first, so CheckAlive cannot run once the component is disabled; shown values
    // and any stale mark stay as they are.
    alive_.stop();
    gps_.SetEnable(false);
    connect_->setText(tr("Connect"));
    port_->setEnabled(true);
    baud_->setEnabled(true);
}

void TMonitorWindow::CheckAlive() {
    // A negative count from the port is taken to mean the device is gone: the reason is shown,
    // then the window disconnects.
    if (com_.GetCharToRead() < 0) {
        MarkStale(com_.LastErrorText().IsEmpty() ? tr("the receiver hung up")
                                                 : tr("the receiver hung up: %1").arg(com_.LastErrorText().ToQString()));
        Disconnect();
        return;
    }
    // Example: after 3400 ms without a sentence the message reads "no sentence for 3.4 s".
    const auto silent = TickCount64() - lastFrameAt_;
    // !stale_ limits this to one message per silence; the next sentence resets stale_.
    if (!stale_ && silent >= staleMs_) MarkStale(tr("no sentence for %1 s").arg(silent / 1000.0, 0, 'f', 1));
}

void TMonitorWindow::MarkStale(const QString& why) {
    stale_ = true;
    // What was decoded stays on show, but the fix is not claimed as current.
    status_->SetValue(tr("Stale: %1").arg(why));
    // Fix and navigation keep their last decoded values behind a "(stale)" prefix; the other
    // fields are left as they were.
    fix_->SetValue(tr("(stale) %1").arg(gps_.GetGpsFix().ToQString()));
    navigation_->SetValue(tr("(stale) %1").arg(gps_.GetNavigationMode().ToQString()));
    statusBar()->showMessage(why);
}

// Re-reads every field from the component, so any caller refreshes the whole form, and the
// "(stale)" texts that MarkStale wrote are overwritten.
void TMonitorWindow::ShowPosition() {
    latitude_->SetValue(gps_.GetLatitude().ToQString());
    longitude_->SetValue(gps_.GetLongitude().ToQString());
    altitude_->SetValue(tr("%1 (geoid %2)").arg(gps_.GetAltitude().ToQString(), gps_.GetGeoAltitude().ToQString()));
    time_->SetValue(gps_.GetTime().ToQString());
    date_->SetValue(gps_.GetData().ToQString());
    fix_->SetValue(gps_.GetGpsFix().ToQString());
    navigation_->SetValue(gps_.GetNavigationMode().ToQString());
    status_->SetValue(gps_.GetStatus().ToQString());
    mode_->SetValue(gps_.GetMode().ToQString());
    dops_->SetValue(QString("%1 / %2 / %3").arg(gps_.GetPDOP().ToQString(), gps_.GetHDOP().ToQString(), gps_.GetVDOP().ToQString()));
    speed_->SetValue(QString("%1 / %2").arg(gps_.GetSOGN().ToQString(), gps_.GetSOGK().ToQString()));
    // The degree sign is built from UTF-8 so it shows as one character whatever the source
    // encoding.
    course_->SetValue(gps_.GetCOG().ToQString() + QString::fromUtf8("°"));
    satellites_->SetValue(QString("%1 / %2").arg(gps_.SatUsed()).arg(gps_.SatView()));
}

// Rebuilds the table from scratch: each PRN from 1 to SatelliteCount is looked up, and only
// satellites in view or used get a row, in PRN order.
void TMonitorWindow::ShowSatellites() {
    table_->setRowCount(0);
    for (int prn = 1; prn <= TGps_NMEA::SatelliteCount; ++prn) {
        // The pointer is used without a check, so the component must return an entry for every PRN
        // in this range.
        const TSatelita* s = gps_.GetSatelita(prn);
        if (!s->View() && !s->Used()) continue;
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString cells[5] = {QString::number(s->ID()), QString::number(s->Elevation()), QString::number(s->Azimuth()),
                                  QString::number(s->CN()), s->Used() ? tr("yes") : QString()};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, c, item);
        }
    }
    // Refreshes the form too, so the used / in view count agrees with the table.
    ShowPosition();
}

}  // namespace lumora::gpsmonitor
