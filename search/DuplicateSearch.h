// One duplicate search: walks the folders of a request depth-first, hashes every file and
// records it in an entry store, in walk order, telling an observer as it goes. The shape any
// front end drives: one call with the input, a stop token and an observer; the call returns
// how the search ended, and the store holds what was found.
//
// Runs on the calling thread (the walk), with hashing threads of its own as the request
// says. On stop, files in hand are given up at their next block and nothing more is
// recorded; whatever was recorded stays whole. When memory runs out, the search ends the
// same way and says so.
#pragma once

#include <stop_token>

#include "EntryStore.h"
#include "SearchObserver.h"
#include "SearchRequest.h"

class DuplicateSearch {
public:
    enum class Outcome {
        Done,         // every folder walked
        Stopped,      // stop was requested
        OutOfMemory,  // no memory could be had for the next record
    };

    // Empties the store first. Folders that cannot be searched are told to the observer; a
    // request whose folders all fail still ends Done, with nothing recorded.
    static Outcome Run(const SearchRequest& request, EntryStore& store, SearchObserver& observer,
                       std::stop_token stop);

    // True when the path names an existing folder: the test a start applies to the text.
    static bool IsFolder(const std::string& path);
};
