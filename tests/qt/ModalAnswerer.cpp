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
    text.remove(QLatin1Char('&'));
    return text;
}

void ModalAnswerer::Poll() {
    QWidget* window = QApplication::activeModalWidget();
    // The main dialog itself may run modally; only what it opens is answered.
    if (window == nullptr || qobject_cast<CPairvexDlg*>(window) != nullptr) return;
    // A window answered but not yet gone (its event loop has still to return).
    if (window == m_answered && !window->isVisible()) return;
    m_answered = window;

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
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    answer(window);
}
