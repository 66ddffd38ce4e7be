#include "CPairvexApp.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

#include "CCommandLine.h"
#include "CPairvexDlg.h"
#include "PairvexVersion.h"

CPairvexApp::CPairvexApp(int& argc, char** argv) : m_app(argc, argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Pairvex"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAIRVEX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pairvex"));
    QApplication::setWindowIcon(Icon());
    InstallTranslations(m_app);
}

int CPairvexApp::InitInstance() {
    // Read once the toolkit has taken its own options out.
    const CCommandLine line =
        CCommandLine::Parse(QCoreApplication::arguments(), QDir::currentPath());
    if (line.m_action != CCommandLine::Action::kRun) return line.Answer(stdout, stderr);
    CPairvexDlg dialog;
    if (!line.m_folder.isEmpty()) dialog.SetStartFolder(line.m_folder);
    // How the dialog ended (Quitter, Escape, the close box) makes no difference.
    dialog.exec();
    return 0;
}

// The icons are compiled into the program's static library; registering them here pulls
// them into every program that shows the icon.
static void RegisterIcons() {
    Q_INIT_RESOURCE(pairvex);
}

QIcon CPairvexApp::Icon() {
    static const bool registered = (RegisterIcons(), true);
    (void)registered;
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/pairvex-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool CPairvexApp::InstallTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
