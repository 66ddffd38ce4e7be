/*
 * Runs the folder chooser, opening it on the typed folder with one trailing slash trimmed.
 */
#include "CDirDialog.h"

#include <QFileDialog>

bool CDirDialog::DoBrowse(QWidget* parent) {
    // The toolkit's own dialog behaves the same on every desktop.
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, m_title, InitialSelection(m_initialFolder),
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Cancelling gives an empty string, which leaves m_path as it was.
    if (chosen.isEmpty()) return false;
    m_path = chosen;
    return true;
}

QString CDirDialog::InitialSelection(const QString& folder) {
    QString selection = folder;
    // Keeps "/" whole: "/home/" becomes "/home", while "/" stays "/".
    if (selection.size() > 1 && selection.endsWith(QLatin1Char('/'))) selection.chop(1);
    return selection;
}
