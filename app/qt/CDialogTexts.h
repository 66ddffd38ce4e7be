// The Qt program's dialog captions and control texts, in one place as the Windows program
// has them in its resource script; UTF-8.
#pragma once

class CDialogTexts {
public:
    // Captions.
    static constexpr const char* kMainCaption = "Pairvex - Chercheur de fichiers doublons";
    static constexpr const char* kAboutCaption = "About Pairvex";
    static constexpr const char* kBoxCaption = "Pairvex";

    // The main dialog's controls.
    static constexpr const char* kBrowse = "...";
    static constexpr const char* kSearch = "Chercher !";
    static constexpr const char* kStatus = "...";
    static constexpr const char* kExport = "Exporter";
    static constexpr const char* kCancel = "&Quit";
    static constexpr const char* kQuit = "Quitter";

    // The save dialog of "Exporter": the name it opens on and its one filter.
    static constexpr const char* kExportName = "*.txt";
    static constexpr const char* kExportFilter = "txt (*.txt)";

    // The About box's.
    static constexpr const char* kVersionText = "Pairvex, Version 1.0";
    static constexpr const char* kLegalNotice = "Copyright (C) 2026 Pairvex";
    static constexpr const char* kOk = "OK";
};
