#pragma once
// The programmer's three windows: lock and fuse bits, options, progress. Built in code each time
// one is needed and destroyed afterwards; the component holds the only references.

#include <QDialog>
#include <array>

#include "platform/AnsiString.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace lumora {

class TAvrIsp;

// Widgets can be built (a widget application runs); without, operations show no window.
bool AvrWindowsAvailable();

class TAvrProgressWindow : public QDialog {
public:
    explicit TAvrProgressWindow(TAvrIsp& isp);
    void SetLabel(const AnsiString& text);
    void SetRange(int max, int min = 0);
    void SetPosition(int position);
    void SetAbortEnabled(bool enabled);
    QLabel* Label() const { return label_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* AbortButton() const { return button_; }

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* button_;
};

class TAvrFuseWindow : public QDialog {
public:
    explicit TAvrFuseWindow(TAvrIsp& isp);
    std::array<QGroupBox*, 4> Groups{};
    std::array<std::array<QCheckBox*, 8>, 4> Boxes{};
    std::array<QPushButton*, 4> Buttons{};  // "Odczyt", "Zapisz", "Ustaw", "Anuluj"
};

class TAvrOptionsWindow : public QDialog {
public:
    explicit TAvrOptionsWindow(TAvrIsp& isp);
    std::array<QCheckBox*, 8> Boxes{};
    std::array<QPushButton*, 2> Buttons{};  // "Ok", "Anuluj"
};

}  // namespace lumora
