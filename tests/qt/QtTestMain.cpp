// GoogleTest with a QApplication, as the program has one: widgets need it, and the
// toolkit's texts are French as in the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "CPairvexApp.h"

int main(int argc, char** argv) {
    // No display is needed: the widgets draw off screen unless a platform was chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    CPairvexApp::InstallTranslations(app);
    return RUN_ALL_TESTS();
}
