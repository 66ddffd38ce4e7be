/*
 * Builds a non-native save dialog that never asks before overwriting a file. On accept it tells a
 * typed filter from a file name: a file name accepts as usual, while a pattern filters the listing
 * and leaves the dialog open.
 */
#include "CSaveFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>

CSaveFileDialog::CSaveFileDialog(QWidget* parent, const QString& name, const QString& filter)
    : QFileDialog(parent, QString(), QDir::currentPath(), filter) {
    setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    selectFile(name);
}

QStringList CSaveFileDialog::FilterPatterns(const QString& name) {
    // "report.txt" gives no patterns. "*.txt; *.csv" gives "*.txt" and "*.csv" once each part is
    // trimmed, and empty parts such as ";;" are dropped.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) return {};
    QStringList patterns;
    for (const QString& part : name.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty()) patterns << pattern;
    }
    return patterns;
}

void CSaveFileDialog::accept() {
    const QStringList files = selectedFiles();
    const QFileInfo typed(files.value(0));
    const QStringList patterns = FilterPatterns(typed.fileName());
    if (patterns.isEmpty()) {
        QFileDialog::accept();
        return;
    }
    const QDir folder = typed.dir();
    if (folder.exists() && folder != directory()) setDirectory(folder);
    // The list's own model, so the type list below keeps its entry, as on Windows; choosing
    // a type there filters by that type again.
    if (auto* model = findChild<QFileSystemModel*>(QStringLiteral("qt_filesystem_model")))
        model->setNameFilters(patterns);
}
