/*
 * Builds the fixed-size about dialog: a menu bar, two large-font lines, a contact label that turns
 * blue under the mouse and black when it leaves, and a default Close button that ends the dialog
 * as accepted. Right-clicking anywhere in the dialog pops up a small menu at the pointer.
 */
#include "Info.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumora {

TFInfo::TFInfo(QWidget* parent) : QDialog(parent) {
    setObjectName("FInfo");
    setWindowTitle("Informacja");
    setFixedSize(242, 120);

    InfoMenu = new QMenuBar(this);
    Kopiuj = InfoMenu->addAction("Kopiuj");
    InfoMenu->setGeometry(0, 0, 242, 20);

    QFont big = font();
    big.setPixelSize(17);
    Label1 = new QLabel("Programator Lumora 32*5", this);
    Label1->setFont(big);
    Label1->setGeometry(16, 24, 220, 22);
    Label2 = new QLabel(QString::fromUtf8("Autor: zespół Lumora"), this);
    Label2->setFont(big);
    Label2->setGeometry(16, 46, 220, 22);
    Label3 = new TContactLabel("lumora@example.org", this);
    Label3->setGeometry(16, 70, 220, 16);
    Label3->setMouseTracking(true);
    Label3->setCursor(Qt::PointingHandCursor);
    // Called once here so that the label starts black before any mouse event; the label's own
    // handlers are wired only at the end of the constructor.
    Label3MouseLeave();

    Button1 = new QPushButton("Zamknij", this);
    Button1->setGeometry(84, 90, 75, 25);
    Button1->setDefault(true);
    Button1->setFocus();

    InfoPopupMenu = new QMenu(this);
    Kopjuj = InfoPopupMenu->addAction("Kopiuj");
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the dialog's own coordinates, so it is mapped to the screen before the
    // popup opens there.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { InfoPopupMenu->popup(mapToGlobal(p)); });

    connect(Button1, &QPushButton::clicked, this, &TFInfo::Button1Click);
    Label3->OnMouseMove = [this] { Label3MouseMove(); };
    Label3->OnMouseLeave = [this] { Label3MouseLeave(); };
    Label3->OnClick = [this] { Label3Click(); };
}

void TFInfo::Button1Click() { done(QDialog::Accepted); }  // modal result OK

void TFInfo::Label3MouseMove() { Label3->setStyleSheet("color: blue"); }
void TFInfo::Label3MouseLeave() { Label3->setStyleSheet("color: black"); }

// The desktop's mail client, through its URL handler; no address is passed.
void TFInfo::Label3Click() { QDesktopServices::openUrl(QUrl("mailto:")); }

}  // namespace lumora
