#include "CMessageBox.h"

QMessageBox::StandardButton CMessageBox::Show(QWidget* parent, const std::string& text, Kind kind) {
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromLatin1(kCaption));
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    switch (kind) {
        case Kind::kNotice:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Kind::kQuestion:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Closed without a button (Escape on a Yes/No box, or the window closed): No for a
    // question, OK for a notice.
    if (clicked == nullptr) return kind == Kind::kQuestion ? QMessageBox::No : QMessageBox::Ok;
    return box.standardButton(clicked);
}
