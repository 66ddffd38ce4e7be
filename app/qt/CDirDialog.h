// The folder chooser behind "...": a folder dialog that opens on the folder already typed
// and, on OK, hands back the chosen folder's full path.
#pragma once

#include <QString>

class QWidget;

class CDirDialog {
public:
    // After a successful DoBrowse: the chosen folder's full path.
    QString m_path;
    // The folder the dialog opens on; set by the caller. Empty: the dialog's own default.
    QString m_initialFolder;
    // The dialog's title; set by the caller.
    QString m_title;

    // Runs the dialog modally over parent. True when a folder was chosen (in m_path).
    bool DoBrowse(QWidget* parent);

    // The folder the dialog opens on for a typed text: the text without one trailing '/',
    // except the root "/" itself.
    static QString InitialSelection(const QString& folder);
};
