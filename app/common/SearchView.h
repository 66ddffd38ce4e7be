// What a search session asks of the dialog that shows it. Every call but RowsPending and
// PostSearchDone comes on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SearchView {
public:
    virtual ~SearchView() = default;

    // The folder field's text, in the file system's bytes.
    virtual std::string FolderFieldText() = 0;
    // A message box with an OK button and the exclamation icon, the text of a string id;
    // returns once the user has closed it.
    virtual void Inform(int stringId) = 0;
    // A Yes/No box with the question icon; true for Yes.
    virtual bool Ask(int stringId) = 0;
    // The status line: a status format (IDS_PROGRESS, IDS_FINISHED) with the counters.
    virtual void ShowStatus(int stringId, int32_t fileCount, int64_t byteCount) = 0;
    // "...", "Chercher !" and "Exporter", in this order.
    virtual void EnableSearchButtons(bool enable) = 0;
    virtual void StartProgressTimer() = 0;
    // Also drops a tick already queued.
    virtual void StopProgressTimer() = 0;
    // A worker is about to run (true), or has ended or could not start (false): the view
    // takes the rows handed over while it runs, and may show that it is busy.
    virtual void SearchRunning(bool running) = 0;
    // The session's rows now number count: after the rows shown so far when reset is false,
    // afresh when it is true.
    virtual void RowsChanged(size_t count, bool reset) = 0;
    // Ends the dialog with a result.
    virtual void Close(int result) = 0;

    // Any thread: rows wait to be taken (TakeRows) where none waited before.
    virtual void RowsPending() = 0;
    // Any thread: queues the search's end (Done) behind what the dialog has to do already.
    virtual void PostSearchDone() = 0;
};
