// The dialog driven through its controls while its worker searches: a whole search, its
// progress line and rows, quitting and closing during a search, and a worker that cannot
// start. The rules behind them are the search session's, tested on their own; these show
// the dialog's wiring.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <system_error>

#include "CPairvexDlg.h"
#include "CResultModel.h"
#include "LongFolder.h"
#include "Md5KnownAnswers.h"
#include "ModalAnswerer.h"
#include "QtTestUtil.h"
#include "ResultsExport.h"
#include "StringTable.h"
#include "TempDir.h"

namespace {

QString Text(int id) {
    return QString::fromStdString(StringTable::Load(id));
}

QString Status(int id, int32_t files, int64_t bytes) {
    return QString::fromStdString(StringTable::FormatStatus(id, files, bytes));
}

// A folder of five files: two equal, one empty, and a FIFO, whose digest fails.
//   a.txt "abc", b.bin "xyz", fifo, sub/c.txt "abc", z.txt ""
struct SmallTree {
    TempDir dir;
    SmallTree() {
        dir.Write("a.txt", "abc");
        dir.Write("b.bin", "xyz");
        dir.Write("sub/c.txt", "abc");
        dir.Write("z.txt", "");
        EXPECT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    }
    std::string Folder() const { return dir.Str() + "/"; }
};

// The dialog, shown, with its controls.
struct Driver {
    CPairvexDlg dialog;
    QLineEdit* folder;
    QLabel* status;
    QPushButton *browse, *search, *exporter, *quit;

    Driver() {
        dialog.show();
        folder = Control<QLineEdit>(dialog, "IDC_FOLDER");
        status = Control<QLabel>(dialog, "IDC_STATUS");
        browse = Control<QPushButton>(dialog, "IDC_BROWSE");
        search = Control<QPushButton>(dialog, "IDC_SEARCH");
        exporter = Control<QPushButton>(dialog, "IDC_EXPORT");
        quit = Control<QPushButton>(dialog, "IDOK");
    }
    ~Driver() {
        // A test that stopped half-way leaves no worker behind.
        if (dialog.isVisible()) dialog.reject();
    }

    bool ButtonsEnabled() const {
        return browse->isEnabled() && search->isEnabled() && exporter->isEnabled();
    }
    bool ButtonsDisabled() const {
        return !browse->isEnabled() && !search->isEnabled() && !exporter->isEnabled();
    }
    int Rows() const { return dialog.Model().rowCount(); }

    // Presses "Chercher !" and handles the start it posts, so the search is under way.
    void StartSearch(const std::string& path) {
        folder->setText(QString::fromStdString(path));
        search->click();
        QCoreApplication::sendPostedEvents(&dialog, CPairvexDlg::WM_SEARCH_START);
    }

    // Runs a search to its end; the answerer closes the box that reports it.
    void SearchToEnd(ModalAnswerer& answerer, const std::string& path) {
        const size_t boxes = answerer.Boxes().size();
        answerer.Press(QMessageBox::Ok);
        StartSearch(path);
        ASSERT_TRUE(WaitUntil([&] { return answerer.Boxes().size() > boxes && ButtonsEnabled(); }));
        const ModalAnswerer::Box& box = answerer.Boxes().back();
        EXPECT_EQ(box.text, Text(IDS_SCAN_DONE));
        EXPECT_EQ(box.title, QStringLiteral("Pairvex"));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
    }

    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(folder, &press);
        QCoreApplication::sendEvent(folder, &release);
    }
};

struct Row {
    std::string id, folder, name, size, hash;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const CResultModel& model) {
    std::vector<Row> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        rows.push_back({Cell(model, i, 0), Cell(model, i, 1), Cell(model, i, 2), Cell(model, i, 3),
                        Cell(model, i, 4)});
    return rows;
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.id << "|" << row.folder << "|" << row.name << "|" << row.size << "|" << row.hash;
}
}  // namespace

TEST(DialogSearch, FullSearchReportsAndListsEveryFile) {
    SmallTree tree;
    Driver driver;
    ModalAnswerer answerer;

    answerer.Press(QMessageBox::Ok);
    driver.StartSearch(tree.Folder());
    // Under way: the buttons are off, the timer runs, and the status line has not been
    // touched yet.
    EXPECT_TRUE(driver.ButtonsDisabled());
    EXPECT_TRUE(driver.quit->isEnabled());
    EXPECT_TRUE(driver.folder->isEnabled());
    EXPECT_TRUE(driver.dialog.ProgressTimerActive());
    EXPECT_EQ(driver.status->text(), QStringLiteral("..."));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    ASSERT_TRUE(WaitUntil([&] { return !answerer.Boxes().empty() && driver.ButtonsEnabled(); }));
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, Text(IDS_SCAN_DONE));
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Pairvex"));
    EXPECT_EQ(answerer.Boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(driver.status->text(), Status(IDS_FINISHED, 5, 9));
    EXPECT_FALSE(driver.dialog.ProgressTimerActive());
    EXPECT_FALSE(driver.dialog.WorkerRunning());
    // The wait cursor went with the worker.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const std::string root = tree.dir.Str() + "/";
    const std::vector<Row> expected{
        {"0", root, "a.txt", "3", kMd5Abc},   {"1", root, "b.bin", "3", kMd5Xyz},
        {"-1", root, "fifo", "0", "Error"},   {"0", root + "sub/", "c.txt", "3", kMd5Abc},
        {"4", root, "z.txt", "0", kMd5Empty},
    };
    EXPECT_EQ(Rows(driver.dialog.Model()), expected);
    // Row i shows entry i.
    ASSERT_EQ(driver.dialog.Session().Store().Count(), expected.size());
    for (int i = 0; i < driver.Rows(); ++i)
        EXPECT_EQ(driver.dialog.Model().Row(i).fileName,
                  driver.dialog.Session().Store().Entry(size_t(i)).fileName);
    EXPECT_EQ(answerer.Unexpected(), 0);
}

TEST(DialogSearch, ProgressLineShowsTheCountsWhileTheSearchRuns) {
    Driver driver;
    ModalAnswerer answerer;
    driver.StartSearch(LongFolder::Get().Str());
    const QString before = driver.status->text();
    EXPECT_EQ(before, QStringLiteral("..."));
    // The first tick rewrites it with the counts of that moment.
    ASSERT_TRUE(WaitUntil([&] { return driver.status->text() != before; }));
    const QString progress = driver.status->text();
    EXPECT_TRUE(progress.startsWith(QString::fromUtf8("Fichiers analys\u00e9s : ")))
        << progress.toStdString();
    EXPECT_TRUE(progress.endsWith(QStringLiteral(" - Veuillez patienter !")))
        << progress.toStdString();
    // Rows arrive while the search runs.
    ASSERT_TRUE(WaitUntil([&] { return driver.Rows() >= 2; }));
    EXPECT_TRUE(driver.dialog.WorkerRunning());
    EXPECT_EQ(Cell(driver.dialog.Model(), 0, 2), "big1000.bin");
    EXPECT_EQ(Cell(driver.dialog.Model(), 1, 0), "0");  // equal zeros: one group
    EXPECT_EQ(answerer.Unexpected(), 0);
}

TEST(DialogQuit, AnsweredNoBeforeAnySearchKeepsTheDialogAndYesEndsIt) {
    Driver driver;
    ModalAnswerer answerer;
    // Enter in the folder field presses the default button, "Quitter".
    answerer.Press(QMessageBox::No);
    driver.Key(Qt::Key_Return);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    const ModalAnswerer::Box& box = answerer.Boxes()[0];
    EXPECT_EQ(box.text, Text(IDS_CONFIRM_QUIT));
    EXPECT_EQ(box.title, QStringLiteral("Pairvex"));
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(box.buttons, (QStringList{QStringLiteral("Oui"), QStringLiteral("Non")}));
    EXPECT_EQ(box.defaultButton, QStringLiteral("Oui"));
    QCoreApplication::sendPostedEvents(&driver.dialog);
    EXPECT_TRUE(driver.dialog.isVisible());
    EXPECT_EQ(driver.status->text(), QStringLiteral("..."));

    answerer.Press(QMessageBox::Yes);
    driver.quit->click();
    ASSERT_TRUE(WaitUntil([&] { return !driver.dialog.isVisible(); }));
    EXPECT_EQ(driver.dialog.result(), -1);
    // The totals of the last search, none here.
    EXPECT_EQ(driver.status->text(), Status(IDS_FINISHED, 0, 0));
    EXPECT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Unexpected(), 0);
}

TEST(DialogQuit, AnsweredYesDuringASearchStopsItAndEndsTheDialog) {
    Driver driver;
    ModalAnswerer answerer;
    driver.StartSearch(LongFolder::Get().Str());
    ASSERT_TRUE(WaitUntil([&] { return driver.Rows() >= 1; }));

    answerer.Press(QMessageBox::Yes);
    driver.quit->click();
    ASSERT_TRUE(WaitUntil([&] { return !driver.dialog.isVisible(); }));
    EXPECT_EQ(driver.dialog.result(), -1);
    EXPECT_FALSE(driver.dialog.WorkerRunning());
    EXPECT_FALSE(driver.dialog.ProgressTimerActive());
    // The search stopped: far from every file, and no end-of-search box.
    const int32_t files = driver.dialog.Session().FileCount();
    EXPECT_LT(files, LongFolder::kFiles);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, Text(IDS_CONFIRM_QUIT));
    // The final line and the list hold what was found.
    EXPECT_EQ(driver.status->text(),
              Status(IDS_FINISHED, files, int64_t(files) * LongFolder::kFileSize));
    EXPECT_EQ(driver.Rows(), files);
    EXPECT_TRUE(driver.ButtonsEnabled());
    // The worker's own end notice, still queued, changes nothing more.
    QCoreApplication::sendPostedEvents(&driver.dialog);
    EXPECT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Unexpected(), 0);
}

TEST(DialogQuit, EscapeOrTheCloseBoxDuringASearchStopsTheWorkerFirst) {
    enum class Way { kEscape, kCloseBox };
    for (const Way way : {Way::kEscape, Way::kCloseBox}) {
        SCOPED_TRACE(way == Way::kEscape ? "Escape" : "close box");
        auto driver = std::make_unique<Driver>();
        ModalAnswerer answerer;
        driver->StartSearch(LongFolder::Get().Str());
        ASSERT_TRUE(WaitUntil([&] { return driver->Rows() >= 1; }));
        ASSERT_TRUE(driver->dialog.WorkerRunning());

        if (way == Way::kEscape) {
            driver->Key(Qt::Key_Escape);
        } else {
            driver->dialog.close();
        }
        // At once: no question, and the worker has been waited for.
        EXPECT_FALSE(driver->dialog.isVisible());
        EXPECT_EQ(driver->dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(driver->dialog.WorkerRunning());
        EXPECT_FALSE(driver->dialog.ProgressTimerActive());
        EXPECT_LT(driver->dialog.Session().FileCount(), LongFolder::kFiles);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Whatever was still queued for the dialog shows no box.
        QCoreApplication::sendPostedEvents(&driver->dialog);
        EXPECT_TRUE(answerer.Boxes().empty());
        driver.reset();
        EXPECT_EQ(answerer.Unexpected(), 0);
    }
}

TEST(DialogQuit, DialogDestroyedDuringASearchWaitsForTheWorker) {
    auto driver = std::make_unique<Driver>();
    driver->StartSearch(LongFolder::Get().Str());
    ASSERT_TRUE(WaitUntil([&] { return driver->Rows() >= 1; }));
    driver->dialog.hide();
    // Destroyed while the worker runs: it must be stopped and joined, not left running on
    // freed memory (ASan sees to the rest).
    driver.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(DialogSearch, WorkerThatCannotStartLeavesTheDialogUsable) {
    SmallTree tree;
    Driver driver;
    ModalAnswerer answerer;
    driver.dialog.SetThreadStarter([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    driver.StartSearch(tree.Folder());
    EXPECT_TRUE(driver.ButtonsEnabled());
    EXPECT_FALSE(driver.dialog.ProgressTimerActive());
    EXPECT_FALSE(driver.dialog.WorkerRunning());
    EXPECT_EQ(driver.Rows(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QCoreApplication::sendPostedEvents(&driver.dialog);
    EXPECT_TRUE(answerer.Boxes().empty());

    // Threads to be had again: the next search runs as usual.
    driver.dialog.SetThreadStarter({});
    driver.SearchToEnd(answerer, tree.Folder());
    EXPECT_EQ(driver.Rows(), 5);
    EXPECT_EQ(answerer.Unexpected(), 0);
}
