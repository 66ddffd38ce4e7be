// The dialog as it opens: the conversion of template units, the controls in their order
// with their texts and places, the result list's set-up, the context menu with the About
// box, and the folder chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include "CAboutDlg.h"
#include "CDialogUnits.h"
#include "CDirDialog.h"
#include "CPairvexDlg.h"
#include "CResultModel.h"
#include "ModalAnswerer.h"
#include "QtTestUtil.h"
#include "TempDir.h"

namespace {
// One control of the dialog template: the object name to find it by, the class its meta-object
// must report, the button text (compared only for buttons), its rectangle in dialog units, and
// whether it is visible within the dialog.
struct TemplateControl {
    const char* id;
    const char* className;
    const char* text;
    int x, y, width, height;  // dialog units
    bool visible;
};

// Each widget's place, checked against the template converted with the dialog's font.
void ExpectPlaced(const QWidget& dialog, const TemplateControl& control) {
    // The units come from the dialog's own font metrics, so the expected rectangles follow
    // whatever font the dialog actually got rather than a fixed pixel layout.
    const CDialogUnits units = CDialogUnits::FromFont(dialog.fontMetrics());
    const QWidget* widget = dialog.findChild<QWidget*>(QLatin1String(control.id));
    // ASSERT_NE returns from this void helper, so a missing control stops the check here instead
    // of dereferencing null; the caller's SCOPED_TRACE names the id.
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), control.className);
    EXPECT_EQ(widget->geometry(), units.Rect(control.x, control.y, control.width, control.height));
    // isVisibleTo the dialog, so a control kept hidden in the template is told apart from a shown
    // one.
    EXPECT_EQ(widget->isVisibleTo(&dialog), control.visible);
    // Every control in the table, the hidden one included, must be enabled when the dialog opens.
    EXPECT_TRUE(widget->isEnabled());
}
}  // namespace

// Expected values follow X = units * baseX / 4 and Y = units * baseY / 8, rounded; for example 7
// units at 6x13 give 10.5 -> 11 and 11.375 -> 11.
TEST(DialogUnits, RoundsEachValueToTheNearestPixel) {
    struct Case {
        int baseX, baseY;
        int units;
        int x, y;
    };
    const Case cases[] = {
        {6, 13, 7, 11, 11},      // 10.5 -> 11, 11.375 -> 11
        {6, 13, 450, 675, 731},  // 731.25
        {6, 13, 250, 375, 406},  // 406.25
        {7, 16, 1, 2, 2},        // 1.75 -> 2, 2 exactly
        {7, 16, 2, 4, 4},        // 3.5 rounds up
        {8, 15, 3, 6, 6},        // 5.625 -> 6
        {8, 15, 4, 8, 8},        // 7.5 rounds up
        {7, 13, -2, -4, -3},     // halves away from zero: -3.5 -> -4, -3.25 -> -3
        {6, 13, 0, 0, 0},
    };
    // Each case is traced with its base units and unit count, so a failing row is named.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.baseX << "x" << c.baseY << " " << c.units);
        // Built from base units directly, so rounding is checked apart from any font measurement.
        const CDialogUnits units(c.baseX, c.baseY);
        EXPECT_EQ(units.X(c.units), c.x);
        EXPECT_EQ(units.Y(c.units), c.y);
    }
    // Position and size are converted apart: a control's right edge is not converted.
    const CDialogUnits units(7, 16);
    EXPECT_EQ(units.Rect(1, 1, 1, 1), QRect(2, 2, 2, 2));
    // At 7x16, 450 units give 450 * 7 / 4 = 787.5, which rounds up to 788; 250 units give 250 * 16
    // / 8 = 500 exactly.
    EXPECT_EQ(units.Size(450, 250), QSize(788, 500));
}

TEST(DialogUnits, TakesTheFontsAverageLetterWidthAndHeight) {
    // Several point sizes, so the bounds must hold for more than one font.
    for (const int points : {8, 9, 12, 20}) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        const QFontMetrics metrics(font);
        const CDialogUnits units = CDialogUnits::FromFont(metrics);
        SCOPED_TRACE(points);
        EXPECT_EQ(units.BaseY(), metrics.height());
        // The average of the 52 letters lies between the narrowest and the widest of them.
        int narrowest = 1 << 20, widest = 0;
        for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
            const int advance = metrics.horizontalAdvance(QLatin1Char(c));
            narrowest = std::min(narrowest, advance);
            widest = std::max(widest, advance);
        }
        // Only bounded, not computed exactly; the positive check keeps every X conversion from
        // collapsing to zero.
        EXPECT_GE(units.BaseX(), narrowest);
        EXPECT_LE(units.BaseX(), widest);
        EXPECT_GT(units.BaseX(), 0);
    }
}

TEST(DialogLayout, OpensWithTheTemplatesControlsInOrder) {
    CPairvexDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Pairvex - Chercheur de fichiers doublons"));
    const CDialogUnits units = CDialogUnits::FromFont(dialog.fontMetrics());
    // The whole dialog is the template's 450 by 250 units, converted with the same units as its
    // controls.
    EXPECT_EQ(dialog.size(), units.Size(450, 250));
    // Fixed size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    // IDCANCEL is in the template but hidden, with its own text; the loops below still require it
    // to exist and be enabled.
    const TemplateControl controls[] = {
        {"IDC_FOLDER", "QLineEdit", "", 7, 7, 410, 14, true},
        {"IDC_BROWSE", "QPushButton", "...", 423, 7, 20, 14, true},
        {"IDC_SEARCH", "QPushButton", "Chercher !", 199, 26, 50, 14, true},
        {"IDC_STATUS", "QLabel", "...", 7, 45, 436, 8, true},
        {"IDC_RESULTS", "QTreeView", "", 7, 63, 436, 161, true},
        {"IDC_EXPORT", "QPushButton", "Exporter", 7, 229, 50, 14, true},
        {"IDCANCEL", "QPushButton", "&Quit", 199, 229, 50, 14, false},
        {"IDOK", "QPushButton", "Quitter", 393, 229, 50, 14, true},
    };
    for (const TemplateControl& control : controls) {
        SCOPED_TRACE(control.id);
        ExpectPlaced(dialog, control);
    }
    EXPECT_EQ(Control<QLineEdit>(dialog, "IDC_FOLDER")->text(), QString());
    EXPECT_EQ(Control<QLabel>(dialog, "IDC_STATUS")->text(), QStringLiteral("..."));
    // The found flag makes a button id missing from the table fail instead of silently skipping
    // its text check.
    for (const char* id : {"IDC_BROWSE", "IDC_SEARCH", "IDC_EXPORT", "IDCANCEL", "IDOK"}) {
        const auto* button = Control<QPushButton>(dialog, id);
        bool found = false;
        for (const TemplateControl& control : controls) {
            if (std::string(control.id) == id) {
                EXPECT_EQ(button->text(), QString::fromUtf8(control.text)) << id;
                found = true;
            }
        }
        EXPECT_TRUE(found);
        // "Quitter" alone is the default button.
        EXPECT_EQ(button->isDefault(), std::string(id) == "IDOK") << id;
    }

    // Tab order is the template's: from the folder field through the visible controls that
    // take the focus.
    QWidget* widget = Control<QLineEdit>(dialog, "IDC_FOLDER");
    // Walks the focus chain, which is circular, from the folder field back to it; the do-while
    // keeps the starting widget in the list.
    std::vector<std::string> chain;
    do {
        // Hidden widgets and widgets that take no tab focus, such as the hidden Cancel button and
        // the status label, are left out.
        if (widget->isVisibleTo(&dialog) && (widget->focusPolicy() & Qt::TabFocus))
            chain.push_back(widget->objectName().toStdString());
        widget = widget->nextInFocusChain();
    } while (widget != Control<QLineEdit>(dialog, "IDC_FOLDER"));
    const std::vector<std::string> expectedChain{"IDC_FOLDER",  "IDC_BROWSE", "IDC_SEARCH",
                                                 "IDC_RESULTS", "IDC_EXPORT", "IDOK"};
    // Any other widget in the chain is dropped, so only the relative order of these six is
    // compared.
    std::vector<std::string> ours;
    for (const std::string& name : chain) {
        if (std::find(expectedChain.begin(), expectedChain.end(), name) != expectedChain.end())
            ours.push_back(name);
    }
    EXPECT_EQ(ours, expectedChain);
    // The folder field has the focus first.
    EXPECT_EQ(dialog.focusWidget(), Control<QLineEdit>(dialog, "IDC_FOLDER"));

    // The program's icon at every size it is drawn in.
    const QList<QSize> sizes = dialog.windowIcon().availableSizes();
    // Each of the three sizes must be among the icon's available sizes.
    for (const int size : {16, 32, 48}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

// The dialog is not shown here: the view's model, selection and header settings must already hold
// after construction.
TEST(DialogLayout, ResultListKeepsInsertionOrderAndSingleSelection) {
    CPairvexDlg dialog;
    auto* view = Control<QTreeView>(dialog, "IDC_RESULTS");
    ASSERT_NE(view, nullptr);
    // The view uses the dialog's model itself, with no proxy in between, so view row i is model
    // row i.
    EXPECT_EQ(view->model(), &dialog.Model());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    // Sorting off keeps rows in the order the model inserted them.
    EXPECT_FALSE(view->isSortingEnabled());
    EXPECT_FALSE(view->rootIsDecorated());
    EXPECT_FALSE(view->header()->sectionsClickable());
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Pixels of the original font (its base unit 6), scaled to the dialog's font.
    const int widths[] = {45, 100, 195, 70, 210};
    const CDialogUnits units = CDialogUnits::FromFont(dialog.fontMetrics());
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(view->header()->sectionSize(column), units.ScaleWidth(widths[column], 6))
            << column;
    }

    // A click on a header changes nothing.
    dialog.show();
    QHeaderView* header = view->header();
    // A point 5 pixels into the first section, halfway down the header.
    const QPoint onId(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, onId, header->mapToGlobal(onId), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, onId, header->mapToGlobal(onId), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // Press and release are sent straight to the header's viewport, as a click would be, without
    // going through the window system.
    QCoreApplication::sendEvent(header->viewport(), &press);
    QCoreApplication::sendEvent(header->viewport(), &release);
    // After the click the header still shows no sort indicator and sorting is still off.
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_FALSE(view->isSortingEnabled());
}

TEST(DialogLayout, ColumnsShowAWholeHashAndATypicalFolderAtTheDesktopsFont) {
    // At the desktop's font, not only at the one the widths were measured with.
    for (const int points : {8, 9, 10, 11, 12}) {
        SCOPED_TRACE(points);
        QFont font = QApplication::font();
        font.setPointSize(points);
        // Set as the application font before the dialog is built, so its column widths are
        // computed at this size.
        QApplication::setFont(font);
        CPairvexDlg dialog;
        auto* view = Control<QTreeView>(dialog, "IDC_RESULTS");
        ASSERT_NE(view, nullptr);
        // What the rows' delegate leaves for the text of a cell.
        const int margin =
            view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QFontMetrics metrics(view->font());
        const struct {
            int column;
            const char* text;
        } cells[] = {
            {4, "b1946ac92492d2347c6235b4d2611184"},  // an MD5 digest
            {1, "/home/marie/"},
            {2, "IMG_20240715_183012.jpg"},
            {3, "4294967296"},
            {0, "123456"},
        };
        for (const auto& cell : cells) {
            const QString text = QString::fromLatin1(cell.text);
            const int room = view->header()->sectionSize(cell.column) - 2 * margin;
            // elidedText returns the text unchanged only when it fits the room; the message gives
            // the pixels needed against the room.
            EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room), text)
                << cell.text << ": " << metrics.horizontalAdvance(text) << " px in " << room;
        }
    }
    // Restores the default font so later tests build their dialogs at the usual size.
    QApplication::setFont(QFont());
}

TEST(DialogLayout, ContextMenuEndsWithTheAboutItemAfterASeparator) {
    CPairvexDlg dialog;
    dialog.show();
    const QList<QAction*> actions = dialog.SystemMenu()->actions();
    // Exactly two actions: a separator, then the About item.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&About Pairvex..."));

    // Choosing it opens the About box over the dialog.
    ModalAnswerer answerer;
    QString title, version, notice;
    bool iconShown = false;
    bool okDefault = false;
    QRect okPlace, expectedOkPlace;
    QSize size, expectedSize;
    // Runs when the About box opens modally; values are copied out here because the box is closed
    // by the click at the end, and the checks run after trigger returns.
    answerer.Then([&](QWidget* window) {
        auto* about = qobject_cast<CAboutDlg*>(window);
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        version = Control<QLabel>(*about, "IDC_VERSION")->text();
        notice = Control<QLabel>(*about, "IDC_NOTICE")->text();
        iconShown = !Control<QLabel>(*about, "IDC_ICON")->pixmap().isNull();
        auto* ok = Control<QPushButton>(*about, "IDOK");
        // Default and labelled OK, both required.
        okDefault = ok->isDefault() && ok->text() == QStringLiteral("OK");
        // Placement is checked with the About box's own font, not the main dialog's.
        const CDialogUnits units = CDialogUnits::FromFont(about->fontMetrics());
        okPlace = ok->geometry();
        expectedOkPlace = units.Rect(113, 41, 50, 14);
        size = about->size();
        expectedSize = units.Size(170, 62);
        ok->click();
    });
    // Opens the About box modally; returns once the handler has clicked OK.
    actions[1]->trigger();
    EXPECT_EQ(answerer.Unexpected(), 0);
    EXPECT_EQ(title, QStringLiteral("About Pairvex"));
    EXPECT_EQ(version, QStringLiteral("Pairvex, Version 1.0"));
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(okDefault);
    EXPECT_EQ(okPlace, expectedOkPlace);
    EXPECT_EQ(size, expectedSize);
    // Closing the About box leaves the main dialog open.
    EXPECT_TRUE(dialog.isVisible());
}

// One trailing slash is removed, except when the text is "/" itself; "//" becomes "/", "/tmp//"
// keeps one slash, and empty text stays empty.
TEST(FolderChooser, OpensOnTheTypedFolderWithoutOneTrailingSlash) {
    struct Case {
        const char* typed;
        const char* selection;
    };
    const Case cases[] = {
        {"/", "/"},          {"/tmp/", "/tmp"},
        {"/tmp", "/tmp"},    {"", ""},
        {"/tmp//", "/tmp/"},  // only one
        {"//", "/"},         {"relative/", "relative"},
        {"a", "a"},          {"/home/user/donn\u00e9es/", "/home/user/donn\u00e9es"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDirDialog::InitialSelection(QString::fromUtf8(c.typed)).toStdString(),
                  c.selection)
            << "typed '" << c.typed << "'";
    }
}

TEST(FolderChooser, OkReplacesTheFieldAndCancelKeepsIt) {
    TempDir root;
    const std::string chosen = root.MakeDir("choisi");
    CPairvexDlg dialog;
    dialog.show();
    auto* folder = Control<QLineEdit>(dialog, "IDC_FOLDER");
    auto* browse = Control<QPushButton>(dialog, "IDC_BROWSE");

    ModalAnswerer answerer;
    QString title, opened;
    bool directoriesOnly = false;
    // OK on another folder than the one it opened on.
    answerer.Then([&](QWidget* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr);
        title = files->windowTitle();
        opened = files->directory().absolutePath();
        directoriesOnly = files->fileMode() == QFileDialog::Directory;
        // Moves to a folder other than the opening one, then accepts, so the field must show the
        // folder chosen rather than the one typed.
        files->setDirectory(QString::fromStdString(chosen));
        static_cast<QDialog*>(files)->accept();  // public in the base
    });
    // Typed with a trailing slash, so the chooser must open on the folder without it.
    folder->setText(QString::fromStdString(root.Str() + "/"));
    browse->click();
    EXPECT_EQ(title, QString::fromUtf8("S\u00e9lection du dossier \u00e0 analyser"));
    EXPECT_EQ(opened.toStdString(), root.Str());
    EXPECT_TRUE(directoriesOnly);
    EXPECT_EQ(folder->text().toStdString(), chosen);

    // Cancel leaves any text as it was, an invalid one included.
    for (const char* typed : {"/nowhere/at/all/", ""}) {
        answerer.Then([](QWidget* window) {
            auto* files = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(files, nullptr);
            files->reject();
        });
        folder->setText(QString::fromUtf8(typed));
        browse->click();
        EXPECT_EQ(folder->text().toStdString(), typed);
    }
    // No window opened that no handler was waiting for.
    EXPECT_EQ(answerer.Unexpected(), 0);
}
