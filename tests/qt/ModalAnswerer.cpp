/*
 * Watches QApplication::activeModalWidget() every 5 ms and hands each new modal window, other than
 * the main dialog, to the oldest queued answer. A message box is recorded in m_boxes before it is
 * answered. With no answer queued, the window is counted as unexpected and rejected or closed. An
 * answer runs later from the event loop, and m_inHand stops the timer from answering that window
 * twice meanwhile.
 */
#include "ModalAnswerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include "CPairvexDlg.h"

ModalAnswerer::ModalAnswerer() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() {
    m_timer.stop();
    EXPECT_EQ(m_answers.size(), 0u) << "answers queued for windows that never came";
}

void ModalAnswerer::Then(Answer answer) {
    m_answers.push_back(std::move(answer));
}

void ModalAnswerer::Press(QMessageBox::StandardButton button) {
    Then([button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr) << "expected a message box";
        QAbstractButton* target = box->button(button);
        ASSERT_NE(target, nullptr) << "the box has no such button";
        target->click();
    });
}

QString ModalAnswerer::ButtonText(const QAbstractButton* button) {
    QString text = button->text();
    // Drops mnemonic markers, so "&Oui" is read as "Oui".
    text.remove(QLatin1Char('&'));
    return text;
}

void ModalAnswerer::Poll() {
    QWidget* window = QApplication::activeModalWidget();
    // The main dialog itself may run modally; only what it opens is answered.
    if (window == nullptr || qobject_cast<CPairvexDlg*>(window) != nullptr) return;
    // Skipped until its queued answer has run, so one window never takes two answers.
    if (window == m_inHand) return;

    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        Box seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) seen.buttons << ButtonText(button);
        if (box->defaultButton() != nullptr) seen.defaultButton = ButtonText(box->defaultButton());
        m_boxes.push_back(seen);
    }
    if (m_answers.empty()) {
        ++m_unexpected;
        if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        } else {
            window->close();
        }
        return;
    }
    m_inHand = window;
    QMetaObject::invokeMethod(
        &m_timer,
        [this, answer = std::move(m_answers.front()), target = QPointer<QWidget>(window)] {
            // If the window was destroyed before this runs, the answer is skipped but still used
            // up.
            if (target) answer(target);
            // Answered: should the window still be up, it is met again as a new one.
            m_inHand = nullptr;
        },
        Qt::QueuedConnection);
    // Safe to pop here: the answer was already moved into the queued call.
    m_answers.pop_front();
}
