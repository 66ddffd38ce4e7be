// The program's message boxes: captioned "Pairvex", modal over the dialog. As the Windows
// platform does, every box that only informs (OK alone) has the exclamation icon and every
// box that asks (Yes/No) the question icon.
#pragma once

#include <QMessageBox>
#include <string>

class QWidget;

class CMessageBox {
public:
    enum class Kind {
        kNotice,    // OK with an exclamation icon
        kQuestion,  // Yes and No with a question icon, Yes the default
    };
    static constexpr const char* kCaption = "Pairvex";

    // Shows a UTF-8 text and returns the button that closed the box.
    static QMessageBox::StandardButton Show(QWidget* parent, const std::string& text, Kind kind);
};
