// Helpers for driving the dialog from tests: waiting on a condition while the event loop
// runs, the dialog's controls by their ids, and files that take long to hash.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

// Runs the event loop until done() holds, checking every 5 ms; false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    bool reached = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        } else if (clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    clock.start();
    poll.start(5);
    loop.exec();
    return reached;
}

// A control of a dialog by its id (its object name).
template <typename Widget>
Widget* Control(const QWidget& dialog, const char* id) {
    Widget* widget = dialog.findChild<Widget*>(QLatin1String(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

inline std::string Cell(const QAbstractItemModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString().toStdString();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
