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

class TMonitorWindow : public QMainWindow {
public:
    TMonitorWindow(const QString& port, int baud);
    bool Connect();
    void Disconnect();

private:
    void ShowPosition();
    void ShowSatellites();
    QLabel* AddValue(QFormLayout* form, const QString& caption);

    TCom com_;
    TTimer timer_;
    TGps_NMEA gps_;

    QLineEdit* port_ = nullptr;
    QSpinBox* baud_ = nullptr;
    QPushButton* connect_ = nullptr;
    QLabel *latitude_ = nullptr, *longitude_ = nullptr, *altitude_ = nullptr, *time_ = nullptr, *date_ = nullptr;
    QLabel *fix_ = nullptr, *navigation_ = nullptr, *status_ = nullptr, *mode_ = nullptr, *dops_ = nullptr;
    QLabel *speed_ = nullptr, *course_ = nullptr, *satellites_ = nullptr;
    QTableWidget* table_ = nullptr;
    TViewWidget* bars_ = nullptr;
    TViewWidget* sky_ = nullptr;
    QLabel* frame_ = nullptr;
    long frames_ = 0;
};

}  // namespace lumora::gpsmonitor
