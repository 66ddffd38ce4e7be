// What the export asks of the system about the file it replaces. ExportTargetPosix.cpp or
// ExportTargetWin32.cpp is chosen by the build.
#pragma once

#include <string>

class ExportTarget {
public:
    enum class Kind { Missing, Regular, Other };

    // What stands at the path, links followed: nothing, a regular file, or anything else
    // (a folder, a device, a FIFO).
    static Kind KindOf(const std::string& path);
    // The path of the file a link finally names, so that replacing the file keeps the
    // link; the path itself when it is no link. A link whose target is missing gives the
    // missing target, which the export then makes, as the shell's ">" does.
    static std::string Resolve(const std::string& path);
    // 0 when an export can be written at the (resolved) target: it is a file that may be
    // written, or it is missing and its folder takes a new file. Otherwise the errno value
    // that tells why (EISDIR for a folder). Creates and changes nothing.
    static int Writable(const std::string& target);
    // False when moving a new file over the target would change more of it than its content:
    // it has other names (hard links), belongs to another user or carries extended
    // attributes (access lists). Such a file is written in place.
    static bool MayReplace(const std::string& target);
    // Gives the written file the group and access rights of the file it is about to replace;
    // false when the system refuses the group.
    static bool KeepRights(const std::string& from, const std::string& written);
    // Makes the written file durable and moves it over the target in one step. False, with
    // both files as they were, when the system refuses.
    static bool Replace(const std::string& written, const std::string& target);
    static void Remove(const std::string& path);
};
