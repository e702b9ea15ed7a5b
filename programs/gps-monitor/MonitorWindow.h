#pragma once
// The monitor's window: the receiver's port and the connect button on top; position, time,
// date, fix, dilutions, speed and course on the left; the satellite table in the middle; the
// signal bars and the sky plot, drawn by the component itself, on the right.

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <memory>

#include "gps/Gps_nmea.h"
#include "platform/Canvas.h"

namespace lumora::gpsmonitor {

// A view the component draws on: an image the size of the widget, with a canvas over it.
class TViewWidget : public QWidget {
public:
    enum class TKind { Bars, Sky };
    TViewWidget(TGps_NMEA& gps, TKind kind, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    TGps_NMEA& gps_;
    TKind kind_;
    QImage image_;
    std::unique_ptr<TCanvas> canvas_;
};

// A one-line label for what a device sent: plain text (never markup), control characters
// written out, elided to the label's width. Its size does not depend on the text, so no data
// can grow the window.
class TDataLabel : public QLabel {
    Q_OBJECT
public:
    explicit TDataLabel(const QString& text = QString(), QWidget* parent = nullptr);
    void SetValue(const QString& text);
    const QString& Value() const { return value_; }  // escaped, before eliding
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Elide();
    QString value_;
};

class TMonitorWindow : public QMainWindow {
    Q_OBJECT

public:
    TMonitorWindow(const QString& port, int baud);
    // Opens the port named in the window (COM1..COM256 or a device path) and starts listening;
    // false, with why in a message box and the status bar, when it cannot.
    bool Connect();
    void Disconnect();
    // After this long without a sentence the shown fix is marked stale.
    void SetStaleMs(int ms) { staleMs_ = ms; }
    bool Stale() const { return stale_; }

private:
    void ShowPosition();
    void ShowSatellites();
    void CheckAlive();
    void MarkStale(const QString& why);
    // A row of the position form: the caption translated, the value label named by the English
    // caption (tests and tools find it by that name whatever the language).
    TDataLabel* AddValue(QFormLayout* form, const char* caption);

    TCom com_;
    TTimer timer_;
    TGps_NMEA gps_;

    QLineEdit* port_ = nullptr;
    QSpinBox* baud_ = nullptr;
    QPushButton* connect_ = nullptr;
    TDataLabel *latitude_ = nullptr, *longitude_ = nullptr, *altitude_ = nullptr, *time_ = nullptr, *date_ = nullptr;
    TDataLabel *fix_ = nullptr, *navigation_ = nullptr, *status_ = nullptr, *mode_ = nullptr, *dops_ = nullptr;
    TDataLabel *speed_ = nullptr, *course_ = nullptr, *satellites_ = nullptr;
    QTableWidget* table_ = nullptr;
    TViewWidget* bars_ = nullptr;
    TViewWidget* sky_ = nullptr;
    TDataLabel* frame_ = nullptr;
    long frames_ = 0;
    QTimer alive_;  // runs while connected: notices silence and a device that hung up
    std::int64_t lastFrameAt_ = 0;
    int staleMs_ = 3000;
    bool stale_ = false;
};

}  // namespace lumora::gpsmonitor
