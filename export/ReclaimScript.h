// The reclaim script: a POSIX sh script that gets back the space of duplicate files by
// removing them or replacing them with links to one kept file of their group. Pairvex never
// changes what it searched; the user reads the script, runs it to see what it would do, then
// runs it with --apply. The writer takes the groups as given and touches no file itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One file of a group of equal content, as the search saw it.
struct ReclaimFile {
    std::string path;        // absolute, the file system's bytes (any byte but NUL)
    int64_t size = 0;        // bytes
    int64_t mtimeNs = 0;     // modification time, ns since the epoch
    uint64_t device = 0;     // of the file the path resolves to (links followed)
    uint64_t inode = 0;      // likewise
    bool isSymlink = false;  // the path itself is a symbolic link (to a file)
    bool reference = false;  // under a reference folder: may be kept, never acted on
};

// Files with equal content, in walk order.
struct ReclaimGroup {
    std::string digest;
    std::vector<ReclaimFile> files;
};

enum class ReclaimAction { Remove, HardLink, SymLink };

// Which file of a group is kept. Ties go to the first in walk order.
enum class KeepRule { First, Newest, Oldest, ShortestPath };

class ReclaimScript {
public:
    // What the script does with one file of a group.
    enum class Role {
        Kept,        // the one file kept
        Act,         // a duplicate of the kept file: removed or replaced by a link to it
        SameFile,    // the kept file itself under another name (same device and inode)
        LinkedTo,    // another file of the group is this file (a hard link) or points to it
        Reference,   // under a reference folder
        SymLink,     // a symbolic link: no copy of anything
        Repeated,    // a path listed earlier in the group (nested or repeated folders)
        NotAbsolute  // a path that does not start at the root: the script could not place it
    };

    // The roles of one group's files, in the group's order.
    struct Plan {
        int kept = -1;  // index of the kept file; -1 when no file of the group can be kept
        std::vector<Role> roles;
        int64_t actions = 0;     // files acted on
        int64_t freedBytes = 0;  // their sizes: each is a distinct file (device and inode)
    };

    // When and on what the groups were found, for the script's head.
    struct Origin {
        std::string made;
        std::vector<std::string> folders;
        std::vector<std::string> referenceFolders;
    };

    static Plan PlanGroup(const ReclaimGroup& group, KeepRule keep);

    // Writes the whole script through write, piece by piece; stops and returns false at the
    // first piece write refuses.
    static bool Write(const std::vector<ReclaimGroup>& groups, ReclaimAction action, KeepRule keep,
                      const Origin& origin, const std::function<bool(std::string_view)>& write);

    // The option texts: remove, hardlink, symlink; first, newest, oldest, shortest-path.
    static std::optional<ReclaimAction> ParseAction(std::string_view text);
    static std::optional<KeepRule> ParseKeepRule(std::string_view text);
    static std::string_view Name(ReclaimAction action);
    static std::string_view Name(KeepRule keep);

    // bytes as one sh word: single-quoted, each ' written as '\''.
    static std::string Quoted(std::string_view bytes);
    // bytes shown on one line between double quotes: \ " and control characters escaped as
    // in C, and bytes that are no valid UTF-8, C1 controls and text-direction controls as
    // \xHH, so a shown name never spans lines nor reorders the line around it.
    static std::string Shown(std::string_view bytes);
};
