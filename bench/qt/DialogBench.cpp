// Runs whole searches through the desktop program's dialog, off screen, as a user would:
// types the folder, presses "Chercher !" and waits for the box that ends the search, then
// searches again in the same window, which first drops the last search's results. For
// each run it prints the time from the press to that box and how long the user-interface
// thread kept events waiting meanwhile.
//
// The stall is measured with events posted to that thread from another one, one at a time:
// each is posted 1 ms after the last was handled, and the longest any of them waited to be
// handled is the longest the thread kept input waiting (input reaches it the same way, by a
// wake-up of its event loop). For comparison it also prints the longest gap between the
// ticks of a 1 ms timer on that thread, less the 1 ms itself, and the latest a 1 ms sleep of
// the posting thread ended: on a loaded or virtual machine a sleeping thread's timer may
// fire late, which makes a tick gap even while the user-interface thread is idle and would
// answer at once.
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "CPairvexDlg.h"
#include "CResultModel.h"

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Posts an event to the user-interface thread 1 ms after the last one was handled, and
// notes how long each waited; notes too how late its own 1 ms sleeps end.
class Probe : public QObject {
public:
    Probe() : m_thread([this] { Post(); }) {}
    ~Probe() override {
        m_stop = true;
        m_thread.join();
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Forgets the figures so far: an event posted before counts no more.
    void Reset() {
        m_since = Clock::now();
        m_longestWait = {};
        m_latestWake = Clock::duration::zero().count();
    }
    double LongestWaitMs() const { return Ms(m_longestWait); }
    double LatestWakeMs() const { return Ms(Clock::duration(m_latestWake.load())); }

protected:
    bool event(QEvent* event) override {
        if (event->type() != kStamp) return QObject::event(event);
        const Clock::time_point posted = static_cast<Stamp*>(event)->posted;
        if (posted >= m_since) m_longestWait = std::max(m_longestWait, Clock::now() - posted);
        m_inFlight = false;
        return true;
    }

private:
    static constexpr QEvent::Type kStamp = static_cast<QEvent::Type>(QEvent::User + 1);
    struct Stamp : QEvent {
        explicit Stamp(Clock::time_point when) : QEvent(kStamp), posted(when) {}
        Clock::time_point posted;
    };

    void Post() {
        while (!m_stop) {
            const auto before = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto late = Clock::now() - before - std::chrono::milliseconds(1);
            Clock::rep seen = m_latestWake.load();
            while (late.count() > seen && !m_latestWake.compare_exchange_weak(seen, late.count())) {
            }
            if (!m_inFlight.exchange(true))
                QCoreApplication::postEvent(this, new Stamp(Clock::now()));
        }
    }

    // The user-interface thread's.
    Clock::time_point m_since;
    Clock::duration m_longestWait{};
    std::atomic<Clock::rep> m_latestWake{0};
    std::atomic<bool> m_inFlight{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Run {
    double seconds = 0;
    double longestWaitMs = 0;  // of a posted event, from the press to the box
    double longestGapMs = 0;   // between ticks while the worker ran and rows arrived
    double gapAtMs = 0;        // when it ended, from the press
    double endGapMs = 0;       // the last gap: the worker waited for, the box made
    double latestWakeMs = 0;   // of the posting thread's 1 ms sleeps
    int rows = 0;
    QString status;
};

Run SearchOnce(CPairvexDlg& dialog, const QString& folder, Probe& probe) {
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
            run.endGapMs = std::max(0.0, static_cast<double>(gap) / 1e6 - 1.0);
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
    probe.Reset();
    clock.start();
    sinceTick.start();
    ticks.start(1);
    dialog.findChild<QPushButton*>(QStringLiteral("IDC_SEARCH"))->click();
    loop.exec();
    run.longestWaitMs = probe.LongestWaitMs();
    run.latestWakeMs = probe.LatestWakeMs();
    // The box's own loop returns to the dialog's handler, which writes the totals.
    QCoreApplication::processEvents();
    run.longestGapMs = std::max(0.0, static_cast<double>(longestGapNs) / 1e6 - 1.0);
    run.gapAtMs = static_cast<double>(longestGapEndNs) / 1e6;
    run.rows = dialog.Model().rowCount();
    run.status =
        dialog.findChild<QWidget*>(QStringLiteral("IDC_STATUS"))->property("text").toString();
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
    Probe probe;
    CPairvexDlg dialog;
    dialog.show();
    double best = 0, worstWait = 0, worstGap = 0, latestWake = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = SearchOnce(dialog, folder, probe);
        std::printf(
            "run %d: %.3f s, longest UI stall %.1f ms; longest tick gap %.1f ms (ending %.0f ms "
            "after the press), at the end %.1f ms; latest 1 ms sleep %.1f ms late; %d rows\n  %s\n",
            i + 1, run.seconds, run.longestWaitMs, run.longestGapMs, run.gapAtMs, run.endGapMs,
            run.latestWakeMs, run.rows, run.status.toStdString().c_str());
        best = i == 0 ? run.seconds : std::min(best, run.seconds);
        worstWait = std::max(worstWait, run.longestWaitMs);
        worstGap = std::max({worstGap, run.longestGapMs, run.endGapMs});
        latestWake = std::max(latestWake, run.latestWakeMs);
    }
    std::printf(
        "dialog: best %.3f s over %d runs, longest UI stall %.1f ms, longest tick gap %.1f ms, "
        "latest sleep %.1f ms late\n",
        best, runs, worstWait, worstGap, latestWake);
    return 0;
}
