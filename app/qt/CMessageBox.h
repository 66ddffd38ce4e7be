// The program's message boxes: captioned "Pairvex", modal over the dialog.
#pragma once

#include <QMessageBox>
#include <string>

class QWidget;

class CMessageBox {
public:
    enum class Kind {
        kNotice,    // OK with an exclamation icon
        kQuestion,  // Yes and No with a question icon, Yes the default
        kPlain,     // OK, no icon
    };
    static constexpr const char* kCaption = "Pairvex";

    // Shows a UTF-8 text and returns the button that closed the box.
    static QMessageBox::StandardButton Show(QWidget* parent, const std::string& text, Kind kind);
};
