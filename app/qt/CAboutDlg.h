// The About box: the icon, the program's name and version, a legal notice and OK.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "About Pairvex";
    static constexpr const char* kVersionText = "Pairvex, Version 1.0";
    static constexpr const char* kLegalNotice = "Copyright (C) 2026 Pairvex";

    explicit CAboutDlg(QWidget* parent = nullptr);
};
