// The save dialog of "Exporter": the toolkit's own file dialog (the same on every desktop),
// opened on a name, that replaces an existing file without a question. A name holding '*' or
// '?' is a filter, never a file name, as in the Windows save dialog: accepting it (Enter,
// "Enregistrer") shows only the files it matches, in the folder it names if it names one,
// and the dialog stays open.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class CSaveFileDialog : public QFileDialog {
    Q_OBJECT

public:
    CSaveFileDialog(QWidget* parent, const QString& name, const QString& filter);

    void accept() override;

    // The patterns a name stands for ("*.txt;*.csv" is two); empty when it is a file name.
    static QStringList FilterPatterns(const QString& name);
};
