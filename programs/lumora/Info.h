#pragma once
// The about box: title, credit line, and a contact label that opens the desktop's mail client.

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace lumora {

class TContactLabel;

class TFInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFInfo(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    TContactLabel* Label3;
    QPushButton* Button1;
    QMenuBar* InfoMenu;
    QAction* Kopiuj;
    QMenu* InfoPopupMenu;
    QAction* Kopjuj;

    void Button1Click();
    void Label3MouseMove();
    void Label3MouseLeave();
    void Label3Click();
};

// A label that reports the mouse moving over it, leaving it and clicking it.
class TContactLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    std::function<void()> OnMouseMove, OnMouseLeave, OnClick;

protected:
    void mouseMoveEvent(QMouseEvent*) override { if (OnMouseMove) OnMouseMove(); }
    void leaveEvent(QEvent*) override { if (OnMouseLeave) OnMouseLeave(); }
    void mouseReleaseEvent(QMouseEvent*) override { if (OnClick) OnClick(); }
};

}  // namespace lumora
