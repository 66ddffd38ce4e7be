// Answers the modal windows a test makes the dialog open (message boxes, file dialogs, the
// About box) from a timer watching QApplication::activeModalWidget(), so a test never
// sleeps. Each window that appears is handed to the next queued answer; a window with no
// answer queued is counted as unexpected and closed, so a test that goes wrong fails
// instead of hanging.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

class ModalAnswerer {
public:
    // What a message box showed.
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;  // texts, mnemonic markers removed, in the box's order
        QString defaultButton;
    };
    using Answer = std::function<void(QWidget*)>;

    ModalAnswerer();
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // Queues an answer for the next modal window.
    void Then(Answer answer);
    // Queues a click on a message box's standard button.
    void Press(QMessageBox::StandardButton button);

    const std::vector<Box>& Boxes() const { return m_boxes; }
    // Modal windows that came with no answer queued.
    int Unexpected() const { return m_unexpected; }
    // Answers queued and not yet used.
    size_t Pending() const { return m_answers.size(); }

    static QString ButtonText(const QAbstractButton* button);

private:
    void Poll();

    QTimer m_timer;
    std::deque<Answer> m_answers;
    std::vector<Box> m_boxes;
    int m_unexpected = 0;
    // The window whose answer is queued or running. Answers run from the event loop, not
    // inside the timer, so a window an answer opens in turn (a warning of the file dialog)
    // is watched too.
    QPointer<QWidget> m_inHand;
};
