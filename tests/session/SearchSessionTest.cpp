// The rules of a search as both dialogs run it, held against a fake view and a worker that
// stops at a chosen row: starting, refusing a folder, progress, the end, "Quitter",
// closing during a search, a worker that cannot start, the rows handed to the list and
// the export's outcome. No display and no clock: the worker waits at its gate until the
// test lets it go on.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Md5KnownAnswers.h"
#include "ResultsExport.h"
#include "SearchSession.h"
#include "SearchView.h"
#include "SearchWorker.h"
#include "StringTable.h"
#include "TempDir.h"

namespace {

// Where the worker stops: at the row-waiting notice of a given number (1 for the first
// row handed over; the next notice comes once the rows were taken). Join lets it go.
class Gate {
public:
    void HoldAt(int notice) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holdAt = notice;
    }
    // On the worker's thread.
    void Arrive() {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_notices;
        if (m_notices != m_holdAt) return;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
    }
    // Waits until the worker stands at the gate.
    void WaitHeld() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_held; });
    }
    // Lets the worker go on; it stops again at the notice numbered next.
    void Release(int nextHold = 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holdAt = nextHold;
        m_held = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_notices = 0;
    int m_holdAt = 0;
    bool m_held = false;
};

// Records what the session asks of the dialog, in order.
class FakeView : public SearchView {
public:
    explicit FakeView(Gate& gate) : m_gate(gate) {}

    std::string folder;
    bool answerYes = false;
    std::vector<std::string> events;
    std::vector<int> boxes;  // string ids of Inform and Ask, in order
    bool timerOn = false;
    bool buttonsEnabled = true;
    bool running = false;
    size_t rowCount = 0;
    int closedWith = 0;
    std::string status = "...";

    std::string FolderFieldText() override { return folder; }
    void Inform(int id) override {
        boxes.push_back(id);
        Event("inform " + std::to_string(id));
    }
    bool Ask(int id) override {
        boxes.push_back(id);
        Event("ask " + std::to_string(id));
        return answerYes;
    }
    void ShowStatus(int id, int32_t files, int64_t bytes) override {
        status = StringTable::FormatStatus(id, files, bytes);
        Event("status " + std::to_string(id));
    }
    void EnableSearchButtons(bool enable) override {
        buttonsEnabled = enable;
        Event(enable ? "buttons on" : "buttons off");
    }
    void StartProgressTimer() override {
        timerOn = true;
        Event("timer on");
    }
    void StopProgressTimer() override {
        timerOn = false;
        Event("timer off");
    }
    void SearchRunning(bool now) override {
        running = now;
        Event(now ? "running" : "ended");
    }
    void RowsChanged(size_t count, bool reset) override {
        if (!reset) {
            EXPECT_GE(count, rowCount) << "rows only grow between two resets";
        }
        rowCount = count;
        Event((reset ? "rows reset " : "rows ") + std::to_string(count));
    }
    void Close(int result) override {
        closedWith = result;
        Event("close " + std::to_string(result));
    }
    void RowsPending() override { m_gate.Arrive(); }
    void PostSearchDone() override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_posted;
        m_postedChanged.notify_all();
    }

    // Waits until the search's end has been posted count times in all.
    void WaitPosted(int count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_postedChanged.wait(lock, [&] { return m_posted >= count; });
    }
    int Posted() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_posted;
    }
    void ClearEvents() {
        events.clear();
        boxes.clear();
    }

private:
    void Event(std::string text) { events.push_back(std::move(text)); }

    Gate& m_gate;
    std::mutex m_lock;
    std::condition_variable m_postedChanged;
    int m_posted = 0;
};

class FakeWorker : public SearchWorker {
public:
    explicit FakeWorker(Gate& gate) : m_gate(gate) {}
    ~FakeWorker() override { Join(); }

    bool refuse = false;
    // Start keeps the body, to be run by RunDeferred (or Join).
    bool deferred = false;
    int starts = 0;
    int joins = 0;

    bool Start(std::function<void()> body) override {
        if (refuse) return false;
        ++starts;
        if (m_thread.joinable()) m_thread.join();
        if (deferred) {
            m_body = std::move(body);
            return true;
        }
        m_thread = std::thread(std::move(body));
        return true;
    }
    void RunDeferred() { m_thread = std::thread(std::exchange(m_body, {})); }
    void Join() override {
        if (m_body) RunDeferred();
        if (!m_thread.joinable()) return;
        ++joins;
        // A worker held at its gate goes on, as a real one would.
        m_gate.Release();
        m_thread.join();
    }

private:
    Gate& m_gate;
    std::thread m_thread;
    std::function<void()> m_body;
};

// Five files, in the order the walk meets them:
//   a.txt "abc", b.bin "xyz", c.txt "abc", d.txt "xyz", e.txt "abc"
struct Tree {
    TempDir dir;
    Tree() {
        for (const auto& [name, bytes] :
             {std::pair{"a.txt", "abc"}, std::pair{"b.bin", "xyz"}, std::pair{"c.txt", "abc"},
              std::pair{"d.txt", "xyz"}, std::pair{"e.txt", "abc"}})
            dir.Write(name, bytes);
    }
};

// The session's entries, as the list reads them.
std::vector<FileEntry> Entries(const SearchSession& session) {
    std::vector<FileEntry> entries;
    for (size_t i = 0; i < session.Store().Count(); ++i)
        entries.push_back(session.Store().Entry(i));
    return entries;
}

struct SessionTest : testing::Test {
    Gate gate;
    FakeView view{gate};
    FakeWorker worker{gate};
    Tree tree;
    SearchSession session{view, worker};

    SessionTest() { view.folder = tree.dir.Str(); }

    // A whole search, from the start to its handled end.
    void SearchToTheEnd() {
        const int posted = view.Posted();
        session.Start();
        view.WaitPosted(posted + 1);
        session.Done();
    }
    std::string Finished(int32_t files, int64_t bytes) const {
        return StringTable::FormatStatus(IDS_FINISHED, files, bytes);
    }
};

TEST_F(SessionTest, AWholeSearchStartsRunsAndEndsInTheDialogsOrder) {
    view.status = "earlier text";
    gate.HoldAt(1);
    session.Start();
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"rows reset 0", "timer on", "buttons off", "running"}));
    EXPECT_TRUE(session.Searching());
    // Until the first tick the status line keeps its text.
    EXPECT_EQ(view.status, "earlier text");
    gate.WaitHeld();
    view.ClearEvents();
    gate.Release();
    view.WaitPosted(1);

    session.Done();
    EXPECT_EQ(view.events, (std::vector<std::string>{"rows 5", "ended", "timer off", "inform 104",
                                                     "status 107", "buttons on"}));
    EXPECT_EQ(view.status, Finished(5, 15));
    EXPECT_FALSE(session.Searching());
    EXPECT_EQ(worker.joins, 1);
    EXPECT_EQ(view.closedWith, 0);

    const std::vector<FileEntry> entries = Entries(session);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(session.RowCount(), 5u);
    const int32_t groups[] = {0, 1, 0, 1, 0};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].groupId, groups[i]) << i;
        EXPECT_EQ(entries[i].HashText(), groups[i] == 0 ? kMd5Abc : kMd5Xyz) << i;
    }
}

TEST_F(SessionTest, RefusedFolderShowsTheBoxAndChangesNothingElse) {
    SearchToTheEnd();
    const std::string status = view.status;
    const std::string file = tree.dir.Write("plain.txt", "x");
    for (const std::string& folder : {file, tree.dir.Str() + "/missing", std::string()}) {
        SCOPED_TRACE(folder);
        view.ClearEvents();
        view.folder = folder;
        session.Start();
        EXPECT_EQ(view.events, (std::vector<std::string>{"inform 103"}));
        EXPECT_EQ(worker.starts, 1);
        EXPECT_EQ(session.Store().Count(), 5u);
        EXPECT_EQ(session.FileCount(), 5);
        EXPECT_EQ(session.RowCount(), 5u);
        EXPECT_EQ(view.status, status);
        EXPECT_TRUE(view.buttonsEnabled);
        EXPECT_FALSE(view.timerOn);
    }
}

// The list reads the entries the worker has recorded while it goes on, as it learns of them.
TEST_F(SessionTest, RowsReachTheListWhileTheWorkerRuns) {
    gate.HoldAt(1);
    session.Start();
    gate.WaitHeld();
    // The first file is recorded; nothing is shown until the list takes it.
    EXPECT_EQ(view.rowCount, 0u);
    EXPECT_TRUE(session.TakeRows());
    EXPECT_EQ(view.rowCount, 1u);
    EXPECT_EQ(session.Store().Entry(0).fileName, "a.txt");
    EXPECT_FALSE(session.TakeRows()) << "no new rows, no change";

    // The next file waits for the next notice: the counters then hold both.
    gate.Release(2);
    gate.WaitHeld();
    session.Tick();
    EXPECT_EQ(view.status, StringTable::FormatStatus(IDS_PROGRESS, 2, 6));
    EXPECT_TRUE(session.TakeRows());
    ASSERT_EQ(view.rowCount, 2u);
    EXPECT_EQ(session.Store().Entry(1).fileName, "b.bin");
    EXPECT_EQ(session.Store().Entry(1).groupId, 1);

    gate.Release();
    view.WaitPosted(1);
    session.Done();
    EXPECT_EQ(view.rowCount, 5u);
}

TEST_F(SessionTest, StartWhileASearchRunsIsIgnored) {
    gate.HoldAt(1);
    session.Start();
    gate.WaitHeld();
    session.TakeRows();
    view.ClearEvents();
    session.Start();
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(worker.starts, 1);
    EXPECT_EQ(view.rowCount, 1u) << "the running search was not cleared";
    gate.Release();
    view.WaitPosted(1);
    session.Done();
    EXPECT_EQ(session.Store().Count(), 5u);
}

TEST_F(SessionTest, QuitAnsweredNoLetsTheSearchGoOn) {
    gate.HoldAt(1);
    session.Start();
    gate.WaitHeld();
    view.answerYes = false;
    session.Quit();
    EXPECT_EQ(view.boxes, (std::vector<int>{IDS_CONFIRM_QUIT}));
    EXPECT_EQ(view.Posted(), 0);
    gate.Release();
    view.WaitPosted(1);
    session.Done();
    EXPECT_EQ(view.boxes, (std::vector<int>{IDS_CONFIRM_QUIT, IDS_SCAN_DONE}));
    EXPECT_EQ(view.closedWith, 0);
    EXPECT_EQ(session.Store().Count(), 5u);
}

TEST_F(SessionTest, QuitAnsweredYesStopsTheSearchAndCloses) {
    gate.HoldAt(1);
    session.Start();
    gate.WaitHeld();
    session.TakeRows();
    gate.Release(2);
    gate.WaitHeld();
    view.answerYes = true;
    view.ClearEvents();
    session.Quit();
    // Quit posts the end; the worker posts its own once it has stopped.
    EXPECT_EQ(view.Posted(), 1);
    session.Done();
    EXPECT_EQ(view.events, (std::vector<std::string>{"ask 105", "rows 2", "ended", "timer off",
                                                     "close -1", "status 107", "buttons on"}));
    EXPECT_EQ(view.closedWith, -1);
    // The second row was being told at the gate: nothing after it.
    EXPECT_EQ(session.Store().Count(), 2u);
    EXPECT_EQ(view.status, Finished(2, 6));
    view.WaitPosted(2);
}

TEST_F(SessionTest, QuitAnsweredYesBeforeAnySearchClosesAtOnce) {
    view.answerYes = true;
    session.Quit();
    ASSERT_EQ(view.Posted(), 1);
    session.Done();
    EXPECT_EQ(view.events, (std::vector<std::string>{"ask 105", "timer off", "close -1",
                                                     "status 107", "buttons on"}));
    EXPECT_EQ(view.status, Finished(0, 0));
    EXPECT_EQ(worker.joins, 0);
}

TEST_F(SessionTest, ClosingDuringASearchCancelsAndWaitsForTheWorker) {
    gate.HoldAt(1);
    session.Start();
    gate.WaitHeld();
    view.ClearEvents();
    session.Abandon();
    EXPECT_FALSE(session.Searching());
    EXPECT_EQ(worker.joins, 1);
    EXPECT_FALSE(view.timerOn);
    EXPECT_TRUE(view.boxes.empty()) << "no box on this way out";
    EXPECT_EQ(session.Store().Count(), 1u);
    EXPECT_EQ(session.RowCount(), 1u);
}

TEST_F(SessionTest, ClosingWithoutASearchStopsTheTimerOnly) {
    session.Abandon();
    EXPECT_EQ(view.events, (std::vector<std::string>{"timer off"}));
    EXPECT_EQ(worker.joins, 0);
}

TEST(SearchSession, GoingAwayDuringASearchWaitsForTheWorker) {
    Gate gate;
    FakeView view(gate);
    FakeWorker worker(gate);
    Tree tree;
    view.folder = tree.dir.Str();
    gate.HoldAt(1);
    {
        SearchSession session(view, worker);
        session.Start();
        gate.WaitHeld();
    }
    EXPECT_EQ(worker.joins, 1);
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(SessionTest, WorkerThatCannotStartLeavesTheDialogUsable) {
    worker.refuse = true;
    session.Start();
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"rows reset 0", "timer on", "buttons off", "running",
                                        "ended", "timer off", "buttons on"}));
    EXPECT_FALSE(session.Searching());
    EXPECT_EQ(session.RowCount(), 0u);
    // The next start runs.
    worker.refuse = false;
    SearchToTheEnd();
    EXPECT_EQ(session.Store().Count(), 5u);
}

TEST_F(SessionTest, SecondSearchStartsFromNothing) {
    SearchToTheEnd();
    tree.dir.Write("f.txt", "xyz");
    view.ClearEvents();
    SearchToTheEnd();
    EXPECT_EQ(view.events.front(), "rows reset 0");
    const std::vector<FileEntry> entries = Entries(session);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].groupId, 0);
    EXPECT_EQ(entries[5].groupId, 1);
    EXPECT_EQ(view.status, Finished(6, 18));
    EXPECT_EQ(view.rowCount, 6u);
}

// A start lets the list go of the last rows before they go, then runs the new search.
TEST_F(SessionTest, StartDropsTheLastResultsBeforeTheWorkerRuns) {
    SearchToTheEnd();
    worker.deferred = true;
    view.ClearEvents();
    session.Start();
    EXPECT_EQ(view.events.front(), "rows reset 0");
    EXPECT_EQ(session.Store().Count(), 0u);
    EXPECT_EQ(session.RowCount(), 0u);
    const int posted = view.Posted();
    worker.RunDeferred();
    view.WaitPosted(posted + 1);
    session.Done();
    EXPECT_EQ(session.Store().Count(), 5u);
    EXPECT_EQ(view.status, Finished(5, 15));
    EXPECT_EQ(view.rowCount, 5u);

    // A start that gets no worker drops the last results too.
    worker.refuse = true;
    session.Start();
    EXPECT_EQ(session.Store().Count(), 0u);
    EXPECT_EQ(session.RowCount(), 0u);
}

// Memory runs out part-way: the rows recorded so far stay in the list, and the box says the
// search was stopped for want of memory instead of that it ended.
TEST_F(SessionTest, RunningOutOfMemoryKeepsTheRowsAndSaysSo) {
    // Long names fill the store's texts fast: past a few hundred of them, no room is left.
    for (int i = 0; i < 3000; ++i)
        tree.dir.Write("many" + std::to_string(i) + std::string(170, 'n'), std::to_string(i));
    session.SetMemoryLimit(1100 * 1024);
    SearchToTheEnd();
    EXPECT_EQ(view.boxes, (std::vector<int>{IDS_OUT_OF_MEMORY}));
    const size_t kept = session.Store().Count();
    EXPECT_GT(kept, 100u);
    EXPECT_LT(kept, 3005u);
    EXPECT_EQ(session.RowCount(), kept);
    EXPECT_EQ(view.rowCount, kept);
    EXPECT_EQ(session.FileCount(), static_cast<int32_t>(kept));
    EXPECT_EQ(view.status.find(std::to_string(kept)) != std::string::npos, true);
    for (size_t i = 0; i < kept; ++i) ASSERT_FALSE(session.Store().Entry(i).fileName.empty());
    // The next search, with room, finds everything.
    session.SetMemoryLimit(MemoryBudget::kUnlimited);
    view.ClearEvents();
    SearchToTheEnd();
    EXPECT_EQ(view.boxes, (std::vector<int>{IDS_SCAN_DONE}));
    EXPECT_EQ(session.Store().Count(), 3005u);
}

TEST_F(SessionTest, ExportTellsHowItWent) {
    SearchToTheEnd();
    view.ClearEvents();
    const std::string good = (tree.dir.Path() / "out.txt").string();
    session.Export(good);
    EXPECT_EQ(view.boxes, (std::vector<int>{IDS_EXPORT_DONE}));
    std::string expected = std::string(kExportHeader) + "\r\n";
    for (const FileEntry& entry : Entries(session)) expected += ExportLine(entry) + "\r\n";
    std::string written;
    {
        std::FILE* in = std::fopen(good.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) written.append(buffer, got);
        std::fclose(in);
    }
    EXPECT_EQ(written, expected);

    view.ClearEvents();
    session.Export((tree.dir.Path() / "missing" / "out.txt").string());
    EXPECT_EQ(view.boxes, (std::vector<int>{IDS_EXPORT_ERROR}));
}

}  // namespace
