// The main dialog driven through its window messages: searches, message boxes, the result
// list, export, quitting and closing while a search runs. The rules behind them are the
// search session's, tested on their own; these show the dialog's wiring.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "AnsiText.h"
#include "CPairvexDlg.h"
#include "DialogDriver.h"
#include "HighMemory.h"
#include "LongFolder.h"
#include "Md5KnownAnswers.h"
#include "TempDir.h"
#include "resource.h"

namespace {

// Builds the expected status line with the same formatting the dialog uses, converted to ANSI so
// it compares with text read through GetWindowTextA; files is narrowed to 32 bits.
std::string Status(int id, long files, long long bytes) {
    return Ansi(StringTable::FormatStatus(id, static_cast<int32_t>(files), bytes));
}

struct Row {
    int index;
    std::string id, folder, name, size, hash;
};

// Keyed by the file-name column, so two equal names in different folders would leave only the
// later row; the tests keep names unique. index keeps each row's position so ids can be checked
// against it.
std::map<std::string, Row> RowsByName(const DialogDriver& driver) {
    std::map<std::string, Row> rows;
    for (int i = 0; i < driver.RowCount(); ++i) {
        Row row{i,
                driver.Cell(i, 0),
                driver.Cell(i, 1),
                driver.Cell(i, 2),
                driver.Cell(i, 3),
                driver.Cell(i, 4)};
        rows[row.name] = row;
    }
    return rows;
}

// Runs a search to its end and closes the box that reports it.
void SearchToEnd(DialogDriver& driver, const std::string& folder) {
    // An ASSERT failing in this void helper returns only from the helper, so the calling test goes
    // on and fails at its own next check.
    driver.SetFolder(folder);
    driver.Click(IDC_SEARCH);
    HWND box = driver.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogDriver::BoxText(box), AnsiString(IDS_SCAN_DONE));
    EXPECT_EQ(DialogDriver::BoxIcon(box), LoadIconA(nullptr, IDI_EXCLAMATION));
    ASSERT_TRUE(DialogDriver::Press(box, IDOK));
}

// All three are expected to be enabled again once a search has ended.
bool SearchButtonsEnabled(const DialogDriver& driver) {
    return IsWindowEnabled(driver.Item(IDC_BROWSE)) && IsWindowEnabled(driver.Item(IDC_SEARCH)) &&
           IsWindowEnabled(driver.Item(IDC_EXPORT));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps "\r\n" intact for a byte-for-byte comparison; a missing file reads as an
    // empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(Dialog, OpensIdleWithItsLayout) {
    DialogDriver driver;
    ASSERT_NE(driver.Dialog(), nullptr);

    struct Control {
        int id;
        const char* className;
        const char* text;
        int x, y, width, height;  // dialog units
        bool visible;
    };
    const Control expected[] = {
        {IDC_FOLDER, "Edit", "", 7, 7, 410, 14, true},
        {IDC_BROWSE, "Button", "...", 423, 7, 20, 14, true},
        {IDC_SEARCH, "Button", "Chercher !", 199, 26, 50, 14, true},
        {IDC_STATUS, "Static", "...", 7, 45, 436, 8, true},
        {IDC_RESULTS, "SysListView32", "", 7, 63, 436, 161, true},
        {IDC_EXPORT, "Button", "Exporter", 7, 229, 50, 14, true},
        {IDCANCEL, "Button", "&Quit", 199, 229, 50, 14, false},
        {IDOK, "Button", "Quitter", 393, 229, 50, 14, true},
    };
    // Children are walked in z-order from the first, so expected lists them in creation order, and
    // the null check after the loop proves there are no extra controls.
    HWND child = GetWindow(driver.Dialog(), GW_CHILD);
    for (const Control& control : expected) {
        SCOPED_TRACE(control.id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), control.id);
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        EXPECT_STREQ(className, control.className);
        EXPECT_EQ(DialogDriver::Text(child), control.text);
        EXPECT_EQ(IsWindowVisible(child) != FALSE, control.visible);
        EXPECT_TRUE(IsWindowEnabled(child));
        // Position and size are converted apart, as the dialog manager does.
        RECT origin = {control.x, control.y, control.width, control.height};
        MapDialogRect(driver.Dialog(), &origin);
        const RECT pixels = {origin.left, origin.top, origin.left + origin.right,
                             origin.top + origin.bottom};
        RECT actual;
        GetWindowRect(child, &actual);
        // Two points turn the screen rectangle into the dialog's client coordinates, the frame the
        // template positions use.
        MapWindowPoints(nullptr, driver.Dialog(), reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, pixels.left);
        EXPECT_EQ(actual.top, pixels.top);
        EXPECT_EQ(actual.right, pixels.right);
        EXPECT_EQ(actual.bottom, pixels.bottom);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);

    const LONG listStyle = GetWindowLongA(driver.Item(IDC_RESULTS), GWL_STYLE);
    EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_NE(listStyle & LVS_SINGLESEL, 0);
    EXPECT_EQ(driver.RowCount(), 0);

    struct Column {
        const char* text;
        int width;
    };
    const Column columns[] = {
        {"Id", 45}, {"Dossier", 100}, {"Fichier", 195}, {"Taille", 70}, {"Hash", 210}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        char text[64] = {};
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(driver.Item(IDC_RESULTS), LVM_GETCOLUMNA, i,
                                 reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(text, columns[i].text);
        EXPECT_EQ(column.cx, columns[i].width);
        if (i > 0) {
            // Only the size column (3) is right-aligned; column 0's alignment is not checked.
            EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, i == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT);
        }
    }

    const LRESULT defId = SendMessageA(driver.Dialog(), DM_GETDEFID, 0, 0);
    // The high word is DC_HASDEFID only when the dialog has a default button.
    EXPECT_EQ(HIWORD(defId), DC_HASDEFID);
    EXPECT_EQ(LOWORD(defId), IDOK);
    EXPECT_NE(SendMessageA(driver.Dialog(), WM_GETICON, ICON_BIG, 0), 0);

    HMENU menu = GetSystemMenu(driver.Dialog(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    // At least two items, so count - 2 exists: About comes last, with a separator before it.
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    char item[64] = {};
    GetMenuStringA(menu, count - 1, item, sizeof item, MF_BYPOSITION);
    EXPECT_EQ(std::string(item), AnsiString(IDS_ABOUTBOX));
    EXPECT_NE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);

    driver.PostKey(IDC_FOLDER, VK_ESCAPE);
    ASSERT_TRUE(driver.WaitClosed());
    // Escape ends the modal loop with IDCANCEL.
    EXPECT_EQ(driver.Result(), IDCANCEL);
}

TEST(Dialog, SearchListsEveryFileWithItsGroupAndTheTotals) {
    TempDir first;
    first.Write("a.txt", "abc");
    first.Write("b.txt", "abc");
    first.Write("sub\\c.txt", "xyz");
    first.Write("empty.txt", "");
    DialogDriver driver;

    SearchToEnd(driver, first.Str());
    EXPECT_TRUE(driver.WaitUntil(
        [&] { return driver.ItemText(IDC_STATUS) == Status(IDS_FINISHED, 4, 9); }));
    EXPECT_TRUE(SearchButtonsEnabled(driver));
    ASSERT_EQ(driver.RowCount(), 4);
    std::map<std::string, Row> rows = RowsByName(driver);
    ASSERT_EQ(rows.size(), 4u);
    // Folders end with a backslash; a file in a subfolder shows the subfolder's path under it.
    const std::string top = first.Str() + "\\";
    EXPECT_EQ(rows["a.txt"].folder, top);
    EXPECT_EQ(rows["empty.txt"].folder, top);
    EXPECT_EQ(rows["c.txt"].folder, top + "sub\\");
    EXPECT_EQ(rows["a.txt"].hash, kMd5Abc);
    EXPECT_EQ(rows["b.txt"].hash, kMd5Abc);
    EXPECT_EQ(rows["c.txt"].hash, kMd5Xyz);
    EXPECT_EQ(rows["empty.txt"].hash, kMd5Empty);
    EXPECT_EQ(rows["a.txt"].size, "3");
    EXPECT_EQ(rows["empty.txt"].size, "0");
    // Equal content, equal id: the row of the group's first file.
    const int firstOfPair = std::min(rows["a.txt"].index, rows["b.txt"].index);
    EXPECT_EQ(rows["a.txt"].id, std::to_string(firstOfPair));
    EXPECT_EQ(rows["b.txt"].id, std::to_string(firstOfPair));
    // Files with unique content carry their own row index as id.
    EXPECT_EQ(rows["c.txt"].id, std::to_string(rows["c.txt"].index));
    EXPECT_EQ(rows["empty.txt"].id, std::to_string(rows["empty.txt"].index));

    // A second search starts from nothing: one row, ids from 0, counters from 0.
    TempDir second;
    second.Write("q.txt", "abc");
    SearchToEnd(driver, second.Str());
    EXPECT_TRUE(driver.WaitUntil(
        [&] { return driver.ItemText(IDC_STATUS) == Status(IDS_FINISHED, 1, 3); }));
    ASSERT_EQ(driver.RowCount(), 1);
    EXPECT_EQ(driver.Cell(0, 0), "0");
    EXPECT_EQ(driver.Cell(0, 2), "q.txt");
}

TEST(Dialog, ManyFilesAllReachTheList) {
    TempDir dir;
    constexpr int kFiles = 600;
    for (int i = 0; i < kFiles; ++i)
        dir.Write("f" + std::to_string(i) + ".txt", std::to_string(i % 150));
    DialogDriver driver;
    SearchToEnd(driver, dir.Str());
    ASSERT_EQ(driver.RowCount(), kFiles);
    std::map<std::string, int> firstRowOfHash;
    for (int i = 0; i < kFiles; ++i) {
        const std::string hash = driver.Cell(i, 4);
        // emplace keeps only the first row met for each hash, so that row's index is the id every
        // later row with the same hash must show.
        firstRowOfHash.emplace(hash, i);
        EXPECT_EQ(driver.Cell(i, 0), std::to_string(firstRowOfHash[hash])) << "row " << i;
    }
    EXPECT_EQ(firstRowOfHash.size(), 150u);
}

TEST(Dialog, ExportWritesTheListAsTabSeparatedLines) {
    TempDir dir;
    dir.Write("x.txt", "abc");
    dir.Write("y.txt", "abc");
    dir.Write("z.txt", "xyz");
    TempDir out;
    const std::string target = out.Str() + "\\results";  // no extension is added
    DialogDriver driver;
    SearchToEnd(driver, dir.Str());
    ASSERT_EQ(driver.RowCount(), 3);

    driver.Click(IDC_EXPORT);
    // The caption of the common save dialog that the export opens.
    HWND save = driver.WaitForWindow("Save As");
    ASSERT_NE(save, nullptr);
    HWND name = GetDlgItem(save, 0x47c);  // the file name box
    if (name == nullptr) name = GetDlgItem(save, 0x480);
    ASSERT_NE(name, nullptr);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
    ASSERT_TRUE(DialogDriver::Press(save, IDOK));
    HWND box = driver.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogDriver::BoxText(box), AnsiString(IDS_EXPORT_DONE));
    ASSERT_TRUE(DialogDriver::Press(box, IDOK));

    // One header line with the column titles, then each row's five cells in display order,
    // tab-separated and ended by CRLF.
    std::string expected = "Id\tDossier\tFichier\tTaille\tHash\r\n";
    for (int i = 0; i < 3; ++i) {
        expected += driver.Cell(i, 0) + "\t" + driver.Cell(i, 1) + "\t" + driver.Cell(i, 2) + "\t" +
                    driver.Cell(i, 3) + "\t" + driver.Cell(i, 4) + "\r\n";
    }
    EXPECT_EQ(ReadFile(target), expected);

    // Cancelling the save dialog writes nothing and shows nothing: the next box is the
    // one Enter asks for.
    DeleteFileA(target.c_str());
    driver.Click(IDC_EXPORT);
    save = driver.WaitForWindow("Save As");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(DialogDriver::Press(save, IDCANCEL));
    // Enter in the folder field asks whether to quit; IDNO must leave the dialog open.
    driver.PostKey(IDC_FOLDER, VK_RETURN);
    box = driver.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogDriver::BoxText(box), AnsiString(IDS_CONFIRM_QUIT));
    ASSERT_TRUE(DialogDriver::Press(box, IDNO));
    // The cancelled export must not recreate the deleted file.
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(driver.Closed());
}

TEST(Dialog, QuitAnsweredYesStopsTheSearchAndCloses) {
    // A folder large enough that the search is still running when the test acts.
    const TempDir& dir = LongFolder::Get();
    DialogDriver driver;
    driver.SetFolder(dir.Str());
    driver.Click(IDC_SEARCH);
    // The progress line comes with the first tick of the timer.
    const std::string progress = Ansi("Fichiers analysés : ");
    const std::string waiting = Ansi(" - Veuillez patienter !");
    ASSERT_TRUE(driver.WaitUntil([&] {
        const std::string status = driver.ItemText(IDC_STATUS);
        // rfind at position 0 tests the prefix; together with the suffix test it matches only a
        // progress line, not the initial "...".
        return status.rfind(progress, 0) == 0 && status.size() > waiting.size() &&
               status.compare(status.size() - waiting.size(), waiting.size(), waiting) == 0;
    }));
    // Enter in the folder field asks, as "Quitter" does.
    driver.PostKey(IDC_FOLDER, VK_RETURN);
    HWND box = driver.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogDriver::BoxText(box), AnsiString(IDS_CONFIRM_QUIT));
    EXPECT_EQ(DialogDriver::BoxIcon(box), LoadIconA(nullptr, IDI_QUESTION));
    ASSERT_TRUE(DialogDriver::Press(box, IDYES));
    // No "L'analyse est terminée" box may hold the close up.
    ASSERT_TRUE(driver.WaitClosed());
    EXPECT_EQ(driver.Result(), -1);
    EXPECT_FALSE(driver.WorkerRunningAtClose());
    // Fewer entries than files proves the search stopped before the end.
    EXPECT_LT(driver.EntriesAtClose(), static_cast<size_t>(LongFolder::kFiles));
}

TEST(Dialog, ClosingDuringASearchWaitsForTheWorker) {
    const TempDir& dir = LongFolder::Get();
    enum class Way { EscapeKey, CloseCommand };
    // Each way gets a fresh driver and a fresh search.
    for (Way way : {Way::EscapeKey, Way::CloseCommand}) {
        SCOPED_TRACE(static_cast<int>(way));
        DialogDriver driver;
        driver.SetFolder(dir.Str());
        driver.Click(IDC_SEARCH);
        // At least one row means the worker has started.
        ASSERT_TRUE(driver.WaitUntil([&] { return driver.RowCount() > 0; }));
        if (way == Way::EscapeKey) {
            driver.PostKey(IDC_FOLDER, VK_ESCAPE);
        } else {
            // The same command the title bar's close button sends.
            PostMessageA(driver.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        ASSERT_TRUE(driver.WaitClosed());
        EXPECT_EQ(driver.Result(), IDCANCEL);
        // The dialog went only once the worker had ended, and it stopped early.
        EXPECT_FALSE(driver.WorkerRunningAtClose());
        EXPECT_LT(driver.EntriesAtClose(), static_cast<size_t>(LongFolder::kFiles));
    }
}

TEST(Dialog, AboutBoxFromTheSystemMenu) {
    DialogDriver driver;
    // The system uses the four low bits of WM_SYSCOMMAND's wParam, so the second command checks
    // that the dialog ignores them when matching IDM_ABOUTBOX.
    for (WPARAM command : {WPARAM{IDM_ABOUTBOX}, WPARAM{IDM_ABOUTBOX | 0x3}}) {
        SCOPED_TRACE(command);
        PostMessageA(driver.Dialog(), WM_SYSCOMMAND, command, 0);
        HWND about = driver.WaitForWindow("About Pairvex");
        ASSERT_NE(about, nullptr);
        std::string texts;
        for (HWND child = GetWindow(about, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // Texts are joined with "|", so the version is matched as one control's whole text.
            texts += DialogDriver::Text(child) + "|";
        }
        EXPECT_NE(texts.find("Pairvex, Version 1.0|"), std::string::npos) << texts;
        ASSERT_TRUE(DialogDriver::Press(about, IDOK));
    }
    EXPECT_FALSE(driver.Closed());
}

// The dialog's address reaches its procedure through the window's data, and the worker
// through the thread's parameter: in a 64-bit build a copy cut to 32 bits anywhere on the
// way loses the object, which the driver places above 4 GiB so that it cannot go unseen.
TEST(Dialog, ObjectAbove4GiBRunsASearch) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit build: every address fits in 32 bits";
    TempDir dir;
    dir.Write("a.txt", "abc");
    dir.Write("b.txt", "abc");
    DialogDriver driver;
    // The pointer is set in Run before DoModal, and the constructor returns only after the dialog
    // is found, so it is set by now.
    ASSERT_TRUE(HighMemory::IsAbove4GiB(driver.DialogObject()));
    SearchToEnd(driver, dir.Str());
    EXPECT_EQ(driver.RowCount(), 2);
    // Same content in both files, so the second row carries the first row's index as its id.
    EXPECT_EQ(driver.Cell(1, 0), "0");
    driver.PostKey(IDC_FOLDER, VK_ESCAPE);
    ASSERT_TRUE(driver.WaitClosed());
    EXPECT_EQ(driver.Result(), IDCANCEL);
}
