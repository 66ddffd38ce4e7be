/*
 * Builds the About box by hand from dialog units, so its layout scales with the dialog's font. It
 * is a fixed-size window, 170 by 62 units, holding the program icon, the version and notice
 * labels, and a default OK button that accepts the dialog.
 */
#include "CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "CDialogTexts.h"
#include "CDialogUnits.h"
#include "CPairvexApp.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_ABOUTBOX"));
    setWindowTitle(QString::fromUtf8(CDialogTexts::kAboutCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The units come from this dialog's own font metrics, and every geometry below is given in
    // units and converted through them.
    const CDialogUnits units = CDialogUnits::FromFont(fontMetrics());
    setFixedSize(units.Size(170, 62));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IDC_ICON"));
    icon->setGeometry(units.Rect(14, 14, 21, 20));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Drawn at 32 pixels, one of the sizes the program icon carries.
    icon->setPixmap(CPairvexApp::Icon().pixmap(32, 32));

    auto* version = new QLabel(QString::fromUtf8(CDialogTexts::kVersionText), this);
    version->setObjectName(QStringLiteral("IDC_VERSION"));
    version->setGeometry(units.Rect(42, 14, 114, 8));
    // Plain text, so no part of the label is read as markup.
    version->setTextFormat(Qt::PlainText);

    auto* notice = new QLabel(QString::fromUtf8(CDialogTexts::kLegalNotice), this);
    notice->setObjectName(QStringLiteral("IDC_NOTICE"));
    notice->setGeometry(units.Rect(42, 26, 114, 8));
    notice->setTextFormat(Qt::PlainText);

    auto* ok = new QPushButton(QString::fromUtf8(CDialogTexts::kOk), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setGeometry(units.Rect(113, 41, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // OK is the default button and takes the focus, so Enter closes the box.
    ok->setFocus();
}
