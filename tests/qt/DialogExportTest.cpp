// "Exporter": the save dialog, the file written byte for byte as the export writes it, and
// the outcome box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "CPairvexDlg.h"
#include "ModalAnswerer.h"
#include "QtTestUtil.h"
#include "ResultsExport.h"
#include "StoreRows.h"
#include "StringTable.h"
#include "TempDir.h"

namespace {
QString Text(int id) {
    return QString::fromStdString(StringTable::Load(id));
}

// Types a name relative to a folder into the save dialog and accepts it, noting how the
// dialog was set up.
struct SaveAs {
    SaveAs(std::string inFolder, std::string typed)
        : folder(std::move(inFolder)), name(std::move(typed)), path(folder + "/" + name) {}
    std::string folder;
    std::string name;
    std::string path;
    bool overwritePrompt = true;
    QString filter;
    QString suffix = QStringLiteral("unset");
    QString initialName;

    ModalAnswerer::Answer operator()() {
        return [this](QWidget* window) {
            auto* files = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(files, nullptr) << "expected the save dialog";
            EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
            overwritePrompt = !files->testOption(QFileDialog::DontConfirmOverwrite);
            filter = files->nameFilters().join(QLatin1Char(';'));
            suffix = files->defaultSuffix();
            files->setDirectory(QString::fromStdString(folder));
            // Typed as a user would: the dialog ignores selectFile while its name field has
            // the focus.
            auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            initialName = field->text();
            field->setText(QString::fromStdString(name));
            static_cast<QDialog*>(files)->accept();  // public in the base
        };
    }
};

// What ExportResults itself writes for the entries.
std::string ExpectedExport(const EntryStore& store) {
    TempDir scratch;
    const std::string path = scratch.Str() + "/expected.txt";
    EXPECT_TRUE(ExportResults(path, StoreRows(store)));
    return ReadFile(path);
}

// The names the save dialog's list shows, sorted.
std::vector<std::string> Listed(QFileDialog& files) {
    auto* view = files.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    EXPECT_NE(view, nullptr);
    std::vector<std::string> names;
    if (view == nullptr) return names;
    const QAbstractItemModel& model = *view->model();
    for (int row = 0; row < model.rowCount(view->rootIndex()); ++row)
        names.push_back(model.index(row, 0, view->rootIndex()).data().toString().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

void Export(CPairvexDlg& dialog, ModalAnswerer& answerer, SaveAs& save) {
    answerer.Then(save());
    answerer.Press(QMessageBox::Ok);
    Control<QPushButton>(dialog, "IDC_EXPORT")->click();
}

void Search(CPairvexDlg& dialog, ModalAnswerer& answerer, const std::string& folder) {
    Control<QLineEdit>(dialog, "IDC_FOLDER")->setText(QString::fromStdString(folder));
    answerer.Press(QMessageBox::Ok);
    const size_t boxes = answerer.Boxes().size();
    Control<QPushButton>(dialog, "IDC_SEARCH")->click();
    ASSERT_TRUE(WaitUntil([&] {
        return answerer.Boxes().size() > boxes &&
               Control<QPushButton>(dialog, "IDC_EXPORT")->isEnabled();
    }));
}
}  // namespace

TEST(DialogExport, WritesTheSearchAsTheExportDoes) {
    TempDir tree;
    tree.Write("a.txt", "abc");
    tree.Write("b.txt", "abc");
    tree.Write("sub/tab\tand\\slash.txt", "xyz");
    tree.Write("caf\xE9.txt", "");  // not UTF-8: written with its own bytes
    ASSERT_EQ(::mkfifo((tree.Path() / "fifo").c_str(), 0600), 0);
    TempDir out;

    CPairvexDlg dialog;
    dialog.show();
    ModalAnswerer answerer;
    Search(dialog, answerer, tree.Str());
    ASSERT_EQ(dialog.Session().Store().Count(), 5u);
    const std::string expected = ExpectedExport(dialog.Session().Store());
    ASSERT_NE(expected.find("caf\xE9.txt"), std::string::npos);

    struct Case {
        const char* name;
        const char* before;  // file there before, or null
        bool written;
    };
    const Case cases[] = {
        {"resultats.txt", nullptr, true},
        // No extension is added.
        {"sans-extension", nullptr, true},
        // An existing file is replaced without a question.
        {"ancien.txt", "old contents that are longer than nothing\r\n", true},
        // A folder that does not exist: the error box, nothing written.
        {"manquant/resultats.txt", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = out.Str() + "/" + c.name;
        if (c.before != nullptr) out.Write(c.name, c.before);
        SaveAs save(out.Str(), c.name);
        const size_t boxes = answerer.Boxes().size();
        Export(dialog, answerer, save);
        ASSERT_EQ(answerer.Boxes().size(), boxes + 1);
        const ModalAnswerer::Box& box = answerer.Boxes().back();
        EXPECT_EQ(box.text, Text(c.written ? IDS_EXPORT_DONE : IDS_EXPORT_ERROR));
        // Every OK-only box has the exclamation icon, as the Windows program's do.
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
        EXPECT_EQ(box.title, QStringLiteral("Pairvex"));
        EXPECT_FALSE(save.overwritePrompt);
        EXPECT_EQ(save.filter, QStringLiteral("txt (*.txt)"));
        EXPECT_TRUE(save.suffix.isEmpty());
        // Opened on the name "*.txt", as the Windows save dialog is.
        EXPECT_EQ(save.initialName, QStringLiteral("*.txt"));
        if (c.written) {
            EXPECT_EQ(ReadFile(path), expected);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out.Str() + "/sans-extension.txt"));
    EXPECT_EQ(answerer.Unexpected(), 0);
}

TEST(DialogExport, BeforeAnySearchWritesTheHeaderAloneAndCancelWritesNothing) {
    TempDir out;
    CPairvexDlg dialog;
    dialog.show();
    ModalAnswerer answerer;

    SaveAs save(out.Str(), "vide.txt");
    Export(dialog, answerer, save);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, Text(IDS_EXPORT_DONE));
    EXPECT_EQ(ReadFile(save.path), std::string(kExportHeader) + "\r\n");

    // Cancelled: no file, no box.
    answerer.Then([](QWidget* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr);
        files->selectFile(QStringLiteral("jamais.txt"));
        files->reject();
    });
    Control<QPushButton>(dialog, "IDC_EXPORT")->click();
    EXPECT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(out.Str() + "/jamais.txt"));
    EXPECT_EQ(answerer.Unexpected(), 0);
}

TEST(DialogExport, ANameWithWildcardsFiltersTheListAndTheDialogStaysOpen) {
    TempDir out;
    for (const char* name : {"a.txt", "b.csv", "c.csv", "dd.csv", "sub/e.csv", "sub/f.txt"})
        out.Write(name, "x");
    CPairvexDlg dialog;
    dialog.show();
    ModalAnswerer answerer;

    using Names = std::vector<std::string>;
    struct Case {
        const char* typed;
        const char* folder;  // where the list is then, below out
        Names listed;
    };
    // Folders are listed whatever the filter, as files to pick are found in them.
    const Case cases[] = {
        // The name the dialog opens on: the list shows what the type already shows.
        {"*.txt", "", {"a.txt", "sub"}},
        {"*.csv", "", {"b.csv", "c.csv", "dd.csv", "sub"}},
        {"?.csv", "", {"b.csv", "c.csv", "sub"}},
        {"*.txt; d?.csv", "", {"a.txt", "dd.csv", "sub"}},
        // A folder named with the filter: the list goes there.
        {"sub/*.csv", "sub", {"e.csv"}},
    };
    bool reachedEnd = false;
    answerer.Then([&](QWidget* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr) << "expected the save dialog";
        files->setDirectory(QString::fromStdString(out.Str()));
        auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            field->setText(QString::fromUtf8(c.typed));
            // What Enter in the name field does.
            static_cast<QDialog*>(files)->accept();
            EXPECT_TRUE(files->isVisible()) << "the dialog closed on a filter";
            const std::string folder =
                std::string(c.folder).empty() ? out.Str() : out.Str() + "/" + c.folder;
            EXPECT_EQ(files->directory().absolutePath().toStdString(), folder);
            EXPECT_TRUE(WaitUntil([&] { return Listed(*files) == c.listed; }, 10000))
                << ::testing::PrintToString(Listed(*files));
            // The type list keeps its one entry.
            EXPECT_EQ(files->selectedNameFilter(), QStringLiteral("txt (*.txt)"));
        }
        // A real name then saves, in the folder the list shows.
        field->setText(QStringLiteral("fin.txt"));
        reachedEnd = true;
        static_cast<QDialog*>(files)->accept();
    });
    answerer.Press(QMessageBox::Ok);
    Control<QPushButton>(dialog, "IDC_EXPORT")->click();

    EXPECT_TRUE(reachedEnd);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, Text(IDS_EXPORT_DONE));
    EXPECT_EQ(ReadFile(out.Str() + "/sub/fin.txt"), std::string(kExportHeader) + "\r\n");
    // No file was named after a filter.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_of("*?"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(answerer.Unexpected(), 0);
}
