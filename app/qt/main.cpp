#include <QString>
#include <QStringList>
#include <cstdio>

#include "CCommandLine.h"
#include "CPairvexApp.h"

int main(int argc, char** argv) {
    // Help and version are answered before the toolkit starts, so they need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CCommandLine early = CCommandLine::Parse(arguments, QString());
    if (early.m_action == CCommandLine::Action::kHelp ||
        early.m_action == CCommandLine::Action::kVersion)
        return early.Answer(stdout, stderr);

    CPairvexApp app(argc, argv);
    return app.InitInstance();
}
