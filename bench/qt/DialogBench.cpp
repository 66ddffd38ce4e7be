// Runs whole searches through the desktop program's dialog, off screen, as a user would:
// types the folder, presses "Chercher !" and waits for the box that ends the search. For
// each run it prints the time from the press to that box and the longest stall of the
// user-interface thread meanwhile: the longest gap between the ticks of a 1 ms timer, less
// the 1 ms itself.
//
// usage: qt_dialog_bench FOLDER [RUNS]
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CPairvexDlg.h"
#include "CResultModel.h"

namespace {
struct Run {
    double seconds = 0;
    double longestStallMs = 0;  // while the worker ran and rows arrived
    double stallAtMs = 0;       // when it ended, from the press
    double endStallMs = 0;      // the last gap: the worker waited for, the box made
    int rows = 0;
    QString status;
};

Run SearchOnce(const QString& folder) {
    CPairvexDlg dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("IDC_FOLDER"))->setText(folder);
    QCoreApplication::processEvents();

    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    qint64 longestGapEndNs = 0;
    bool ended = false;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (ended) return;
        const qint64 gap = sinceTick.nsecsElapsed();
        sinceTick.start();
        // The box that ends the search: the time is taken, the box closed.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            run.endStallMs = std::max(0.0, static_cast<double>(gap) / 1e6 - 1.0);
            run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            ended = true;
            box->button(QMessageBox::Ok)->click();
            loop.quit();
            return;
        }
        if (gap > longestGapNs) {
            longestGapNs = gap;
            longestGapEndNs = clock.nsecsElapsed();
        }
    });
    clock.start();
    sinceTick.start();
    ticks.start(1);
    dialog.findChild<QPushButton*>(QStringLiteral("IDC_SEARCH"))->click();
    loop.exec();
    // The box's own loop returns to the dialog's handler, which writes the totals.
    QCoreApplication::processEvents();
    run.longestStallMs = std::max(0.0, static_cast<double>(longestGapNs) / 1e6 - 1.0);
    run.stallAtMs = static_cast<double>(longestGapEndNs) / 1e6;
    run.rows = dialog.Model().rowCount();
    run.status =
        dialog.findChild<QWidget*>(QStringLiteral("IDC_STATUS"))->property("text").toString();
    dialog.done(0);
    return run;
}
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    double best = 0, worstStall = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = SearchOnce(folder);
        std::printf(
            "run %d: %.3f s, longest UI stall %.1f ms (ending %.0f ms after the press), "
            "at the end %.1f ms, %d rows\n  %s\n",
            i + 1, run.seconds, run.longestStallMs, run.stallAtMs, run.endStallMs, run.rows,
            run.status.toStdString().c_str());
        best = i == 0 ? run.seconds : std::min(best, run.seconds);
        worstStall = std::max(worstStall, run.longestStallMs);
    }
    std::printf("dialog: best %.3f s over %d runs, longest UI stall %.1f ms\n", best, runs,
                worstStall);
    return 0;
}
