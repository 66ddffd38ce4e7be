/*
 * Writes a POSIX shell script that reclaims the space duplicate files take. Write first plans
 * every group with PlanGroup, which gives each file a role and picks the one kept. Head turns
 * those plans into the commented header with totals, and Code emits the fixed shell functions,
 * fitted to the action by replacing placeholder words. GroupText then emits each group as a
 * commented listing plus keep and act calls, and kEnd prints the summary and sets the exit status.
 * Each path enters the script twice: single-quoted by Quoted for the shell, and escaped by Shown
 * for messages.
 */
#include "ReclaimScript.h"

#include <map>
#include <unordered_set>
#include <utility>

namespace {
using Role = ReclaimScript::Role;

// Two entries are one file when device and inode both match, so a hard link of the kept file
// counts whatever its path.
bool SameFile(const ReclaimFile& a, const ReclaimFile& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Which member wins under a rule; earlier members win ties.
bool Better(const ReclaimFile& a, const ReclaimFile& b, KeepRule keep) {
    // Only strict comparisons: a tie returns false, so the caller keeps the earlier candidate, and
    // First never wins, leaving the earliest eligible file kept.
    switch (keep) {
        case KeepRule::First:
            return false;
        case KeepRule::Newest:
            return a.mtimeNs > b.mtimeNs;
        case KeepRule::Oldest:
            return a.mtimeNs < b.mtimeNs;
        case KeepRule::ShortestPath:
            // Length in bytes, e.g. "/a/bb" (5) beats "/a/ccc" (6).
            return a.path.size() < b.path.size();
    }
    // A value outside the listed rules never wins.
    return false;
}

// Writes one byte as \xHH in lower-case hex, e.g. 0x1B becomes \x1b.
void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// The length of the valid UTF-8 sequence at text[at], or 0 when there is none; its code
// point in codePoint.
size_t Utf8Sequence(std::string_view text, size_t at, char32_t& codePoint) {
    // byte reads without bounds checks: byte(0) needs at < text.size(), and later bytes are read
    // only after the length check below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // Leads C0 and C1 could only start overlong forms, so two-byte leads start at C2; bytes 80–BF
    // and F5–FF as leads fall to the last branch and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        // codePoint starts with the lead's payload bits and each continuation byte shifts in six
        // more, e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of text is invalid, e.g. E2 82 as the last two bytes gives
    // 0.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        // Only the second byte has the narrowed range; later ones may be any of 80–BF. Example: ED
        // A0 80 (a surrogate) fails because A0 is above 9F.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

// Characters that are valid text but would hide or reorder what a line shows: C1 controls,
// the line and paragraph separators, and the marks, embeddings, overrides and isolates of
// text direction.
bool Hides(char32_t c) {
    // These are code points, not bytes: the C1 controls 0x80–0x9F arrive here from the two-byte
    // sequences C2 80 to C2 9F.
    return (c >= 0x80 && c <= 0x9F) || c == 0x61C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// bytes on one line: what Shown puts between its quotes; a double quote is escaped only
// when the text is to stand between them.
std::string Escaped(std::string_view bytes, bool quoting) {
    std::string out;
    out.reserve(bytes.size() + 8);
    // i advances by one byte or one whole sequence, so each byte is copied, escaped or written as
    // \xHH exactly once.
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // ASCII goes byte by byte; controls without a named escape and DEL become \xHH, so a
        // terminal shows them instead of acting on them.
        if (c < 0x80) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '"':
                    // Only text meant for Shown's quotes needs its double quotes escaped; the Made
                    // line passes false and keeps them bare.
                    out += quoting ? "\\\"" : "\"";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F)
                        AppendHex(out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = Utf8Sequence(bytes, i, codePoint);
        // An invalid byte is escaped alone and scanning resumes at the next one, e.g. FF 41 gives
        // \xff then A.
        if (length == 0) {
            AppendHex(out, c);
            ++i;
            continue;
        }
        // A hiding character has every byte escaped, e.g. U+202E (E2 80 AE) becomes \xe2\x80\xae;
        // any other valid sequence is copied whole.
        for (size_t k = 0; k < length; ++k) {
            if (Hides(codePoint))
                AppendHex(out, static_cast<unsigned char>(bytes[i + k]));
            else
                out += bytes[i + k];
        }
        i += length;
    }
    return out;
}

// text must hold no newline or the rest would fall outside the comment; callers pass escaped names
// or fixed phrases.
std::string Comment(std::string_view label, std::string_view text) {
    std::string line = "# ";
    line += label;
    line += text;
    line += '\n';
    return line;
}

std::string_view KeepText(KeepRule keep) {
    switch (keep) {
        case KeepRule::First:
            return "the first file of each group in walk order";
        case KeepRule::Newest:
            return "the most recently modified file of each group (the first of those on a tie)";
        case KeepRule::Oldest:
            return "the least recently modified file of each group (the first of those on a tie)";
        case KeepRule::ShortestPath:
            return "the file of each group with the shortest path in bytes (the first of those "
                   "on a tie)";
    }
    return "";
}

std::string_view ActionText(ReclaimAction action) {
    switch (action) {
        case ReclaimAction::Remove:
            return "each duplicate is removed";
        case ReclaimAction::HardLink:
            return "each duplicate becomes a hard link of the file kept";
        case ReclaimAction::SymLink:
            return "each duplicate becomes a symbolic link to the file kept";
    }
    return "";
}

// Past and future forms for the summary: "3 files removed", "3 files to remove".
std::string_view ActionDone(ReclaimAction action) {
    switch (action) {
        case ReclaimAction::Remove:
            return "removed";
        case ReclaimAction::HardLink:
            return "replaced by hard links";
        case ReclaimAction::SymLink:
            return "replaced by symbolic links";
    }
    return "";
}

std::string_view ActionToDo(ReclaimAction action) {
    switch (action) {
        case ReclaimAction::Remove:
            return "to remove";
        case ReclaimAction::HardLink:
            return "to replace by hard links";
        case ReclaimAction::SymLink:
            return "to replace by symbolic links";
    }
    return "";
}

std::string_view RoleText(Role role) {
    switch (role) {
        case Role::Kept:
            return "kept";
        case Role::Act:
            return "";  // the action's name
        case Role::SameFile:
            return "left alone, already the kept file (a hard link of it)";
        case Role::LinkedTo:
            return "left alone, another file of the group is it or points to it";
        case Role::Reference:
            return "left alone, reference file";
        case Role::SymLink:
            return "left alone, symbolic link";
        case Role::Repeated:
            return "listed again";
        case Role::NotAbsolute:
            return "left alone, not an absolute path";
    }
    return "";
}

std::string Head(const std::vector<ReclaimGroup>& groups,
                 const std::vector<ReclaimScript::Plan>& plans, ReclaimAction action, KeepRule keep,
                 const ReclaimScript::Origin& origin) {
    // Totals come from the plans; the script recounts its own when it runs, since files may change
    // in between.
    int64_t busyGroups = 0, actions = 0, bytes = 0;
    for (const auto& plan : plans) {
        // Only these groups get keep and act lines; the rest appear as comments alone.
        if (plan.actions > 0) ++busyGroups;
        actions += plan.actions;
        bytes += plan.freedBytes;
    }
    const std::string actionName(ReclaimScript::Name(action));
    std::string head =
        "#!/bin/sh\n"
        "# Written by Pairvex to get back the space that duplicate files take. Read it, then:\n"
        "#   sh THIS-SCRIPT            shows what it would do, checking every file as --apply\n"
        "#                             does, and changes nothing\n"
        "#   sh THIS-SCRIPT --apply    does it\n"
        "#\n";
    // Made appears only when set; each folder gets a line of its own, the label only on the first,
    // so two folders give "Folders:" and then an indented line.
    if (!origin.made.empty()) head += Comment("Made:            ", Escaped(origin.made, false));
    for (size_t i = 0; i < origin.folders.size(); ++i)
        head += Comment(i == 0 ? "Folders:         " : "                 ",
                        ReclaimScript::Shown(origin.folders[i]));
    for (size_t i = 0; i < origin.referenceFolders.size(); ++i)
        head += Comment(i == 0 ? "Reference:       " : "                 ",
                        ReclaimScript::Shown(origin.referenceFolders[i]));
    if (!origin.referenceFolders.empty())
        head += "#                  (files there may be kept, never acted on)\n";
    head += Comment("Action:          ", actionName + ": " + std::string(ActionText(action)));
    head += Comment("Keep:            ",
                    std::string(ReclaimScript::Name(keep)) + ": " + std::string(KeepText(keep)));
    head += "#                  (one of its reference files when a group has some)\n";
    head += Comment("Groups:          ", std::to_string(groups.size()) + ", " +
                                             std::to_string(busyGroups) +
                                             " of them with something to do");
    head += Comment("Files to act on: ", std::to_string(actions));
    head += Comment("Bytes to free:   ", std::to_string(bytes));
    head +=
        "#\n"
        "# Files may have changed since the search. Before each file it acts on, the script\n"
        "# checks again that this file and the one kept\n"
        "#   - are regular files (no symbolic links, no folders) and not already one file,\n";
    // Mentioned only for hardlink, matching the device test Code adds for that action alone.
    if (action == ReclaimAction::HardLink) head += "#   - are on one device,\n";
    head +=
        "#   - have one size and are equal in every byte (cmp -s).\n"
        "# A file that fails a check is skipped, with a message on stderr.\n";
    if (action == ReclaimAction::Remove) {
        head +=
            "# A file that passed them is removed with rm -f. Symbolic links elsewhere that\n"
            "# point at it are not known to the script.\n";
    } else {
        head +=
            "# Each link is made under a name of its own in the duplicate's folder, then renamed\n"
            "# over the duplicate (mv -f), so every path holds its content at every moment. A run\n"
            "# killed outright may leave such a name, .pairvex-PID-N, behind: it is a link to\n"
            "# the file kept, which may be deleted.\n";
        head +=
            action == ReclaimAction::HardLink
                ? "# A hard link shares the kept file's inode: the kept file's owner, group and\n"
                  "# mode are what remain at every path of its group.\n"
                : "# Symbolic links point at the kept file's absolute path and show its owner,\n"
                  "# group and mode: those are what remain at every path of its group.\n";
    }
    head +=
        "# Never acted on: reference files; symbolic links, which are no copies; a file that\n"
        "# another file of its group is (a hard link) or points to (a symbolic link); a file\n"
        "# that already is the one kept. Bytes to free count each file once; a file that still\n"
        "# has a name elsewhere frees nothing, as the run's own count shows.\n"
        "# Exit status: 0 when no file was skipped, 1 when any was, 2 for a wrong argument or a\n"
        "# missing tool, 128 + the signal's number when interrupted.\n"
        "\n";
    return head;
}

// The script's code, between the head and the groups.
std::string Code(ReclaimAction action) {
    std::string code = R"(set -eu
# Names are bytes, not necessarily valid text; every tool works on bytes and speaks alike.
LC_ALL=C
export LC_ALL

case $#:${1-} in
    0:) apply= ;;
    1:--apply) apply=1 ;;
    *)
        printf 'usage: sh %s [--apply]\n' "$0" >&2
        printf 'Without --apply it shows what it would do and changes nothing.\n' >&2
        exit 2
        ;;
esac

for tool in stat cmp TOOLS; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        printf '%s is missing: nothing was done\n' "$tool" >&2
        exit 2
    fi
done
# POSIX has no command that tells a file's device and inode numbers (ls -i gives no device,
# test -ef is no standard test and answers only "same file"); stat -c of GNU coreutils and
# of BusyBox tells type, device, inode, size and link count in one call, and never follows
# a link unless asked.
if ! stat -c '%f %d %i %s %h' -- / >/dev/null 2>&1; then
    printf 'this script needs the stat of GNU coreutils or BusyBox (stat -c): nothing was done\n' >&2
    exit 2
fi

n=0 acted=0 skipped=0 freed=0 tmp= kept= kept_shown=

summary() {
    if [ -n "$apply" ]; then
        printf '%s: %s files DONE, %s skipped, %s bytes freed\n' \
            "$1" "$acted" "$skipped" "$freed"
    else
        printf '%s: %s files TODO, %s skipped, %s bytes to free; nothing changed (--apply does it)\n' \
            "$1" "$acted" "$skipped" "$freed"
    fi
}

# Interrupted: takes away a link not yet renamed over its duplicate, tells what was done.
stop() {
    trap - HUP INT TERM
    if [ -n "$tmp" ]; then
        rm -f -- "$tmp"
    fi
    summary Interrupted
    exit "$1"
}
trap 'stop 129' HUP
trap 'stop 130' INT
trap 'stop 143' TERM

# True when the path $1 itself is a regular file, and sets dev, ino, size and links; else
# says in what how it is not.
regular() {
    what="gone, or out of reach"
    out=$(stat -c '%f %d %i %s %h' -- "$1" 2>/dev/null) || return 1
    set -- $out
    dev=$2 ino=$3 size=$4 links=$5
    case $((0x$1 & 0170000)) in
        $((0100000))) return 0 ;;
        $((0120000))) what="now a symbolic link" ;;
        $((0040000))) what="now a folder" ;;
        *) what="no longer a regular file" ;;
    esac
    return 1
}

# The duplicate shown as $1 is left as it is, for the reason $2.
skip() {
    skipped=$((skipped + 1))
    printf 'skipped %s: %s\n' "$1" "$2" >&2
}

# The kept file of the lines that follow: its path and how it is shown.
keep() {
    kept=$1 kept_shown=$2
}
)";
    // Remove needs only rm; the link actions need ln and mv too, plus rm to clear a link that
    // could not take its place.
    code.replace(code.find("TOOLS"), 5, action == ReclaimAction::Remove ? "rm" : "ln mv rm");
    // The summary then reads e.g. "3 files removed" after --apply and "3 files to remove" in a dry
    // run.
    code.replace(code.find("DONE"), 4, ActionDone(action));
    code.replace(code.find("TODO"), 4, ActionToDo(action));

    if (action == ReclaimAction::Remove) {
        code += R"(
# Removes the duplicate at $1 (shown as $2); false when it could not.
replace() {
    if ! rm -f -- "$1"; then
        skip "$2" "rm could not remove it"
        return 1
    fi
}
)";
    } else {
        code += R"(
# Puts a link to the kept file in place of the duplicate at $1 (shown as $2): made under a
# name of its own in the same folder, then renamed over it, so $1 never goes missing. False
# when it could not.
replace() {
    name=${1%/*}/.pairvex-$$-$n
    if [ -e "$name" ] || [ -L "$name" ]; then
        skip "$2" "the name its link would take first is in use"
        return 1
    fi
    tmp=$name
    if ! ln LNFLAGS-- "$kept" "$tmp"; then
        tmp=
        skip "$2" "no link to the kept file $kept_shown could be made beside it"
        return 1
    fi
    if ! mv -f -- "$tmp" "$1"; then
        rm -f -- "$tmp"
        tmp=
        skip "$2" "the link to the kept file $kept_shown could not take its place"
        return 1
    fi
    tmp=
}
)";
        // LNFLAGS becomes "-s " with its blank for symbolic links and vanishes for hard links,
        // giving "ln -s --" or "ln --". A symbolic link gets the kept file's absolute path, so it
        // resolves from any folder.
        code.replace(code.find("LNFLAGS"), 7, action == ReclaimAction::SymLink ? "-s " : "");
    }

    // The kept file is checked again before every duplicate, since it too may have changed. n
    // grows on every call, even when the duplicate is skipped, so each temporary link name in a
    // run is new.
    code += R"(
# Acts on the duplicate at $1 (shown as $2) of the kept file, once it passes every check.
act() {
    n=$((n + 1))
    if ! regular "$kept"; then
        skip "$2" "the kept file $kept_shown is $what"
        return 0
    fi
    kept_dev=$dev kept_ino=$ino kept_size=$size
    if ! regular "$1"; then
        skip "$2" "$what"
        return 0
    fi
    if [ "$dev" = "$kept_dev" ] && [ "$ino" = "$kept_ino" ]; then
        skip "$2" "already the same file as the kept file $kept_shown"
        return 0
    fi
    if [ "$size" != "$kept_size" ]; then
        skip "$2" "$size bytes now, the kept file $kept_shown $kept_size"
        return 0
    fi
)";
    // A hard link cannot cross devices; this test skips such a file with a clear reason instead of
    // letting ln fail.
    if (action == ReclaimAction::HardLink) {
        code += R"(    if [ "$dev" != "$kept_dev" ]; then
        skip "$2" "on another device than the kept file $kept_shown"
        return 0
    fi
)";
    }
    // cmp -s exits 0 when equal, 1 when different and above 1 on trouble; catching the status
    // after || keeps set -e from ending the script. Without --apply replace is not called, yet the
    // counts still grow, so a dry run reports what --apply would do.
    code += R"(    status=0
    cmp -s -- "$kept" "$1" || status=$?
    if [ "$status" -eq 1 ]; then
        skip "$2" "its content is no longer that of the kept file $kept_shown"
        return 0
    elif [ "$status" -ne 0 ]; then
        skip "$2" "could not be compared with the kept file $kept_shown"
        return 0
    fi
    # Space comes back when a file's last name goes.
    gain=0
    if [ "$links" -eq 1 ]; then
        gain=$size
    fi
    if [ -n "$apply" ]; then
        replace "$1" "$2" || return 0
    fi
    acted=$((acted + 1))
    freed=$((freed + gain))
    printf '%s -> ACTION -> %s (%s bytes)\n' "$kept_shown" "$2" "$gain"
}

)";
    // ACTION becomes the action's name, e.g. "/k -> remove -> /d (5 bytes)".
    code.replace(code.find("ACTION"), 6, ReclaimScript::Name(action));
    return code;
}

// The size shown is the first file's, as all files of a group share content.
std::string GroupText(const ReclaimGroup& group, const ReclaimScript::Plan& plan, size_t number,
                      size_t count, ReclaimAction action) {
    std::string text =
        "# Group " + std::to_string(number) + " of " + std::to_string(count) + ", digest " +
        Escaped(group.digest, false) + ": " + std::to_string(group.files.size()) + " files of " +
        std::to_string(group.files.empty() ? 0 : group.files.front().size) + " bytes\n";
    if (plan.kept < 0) text += "#   no file to keep: nothing to do\n";
    for (size_t i = 0; i < group.files.size(); ++i) {
        const Role role = plan.roles[i];
        const std::string label(role == Role::Act ? ReclaimScript::Name(action) : RoleText(role));
        text += "#   " + label + ": " + ReclaimScript::Shown(group.files[i].path) + "\n";
    }
    // A group with no action is only comments; this also guards the kept index below, because
    // actions are counted only once a file is kept.
    if (plan.actions == 0) return text + "\n";
    const std::string& kept = group.files[static_cast<size_t>(plan.kept)].path;
    // Both arguments are single-quoted, so the shell expands neither the path nor its shown form.
    text += "keep " + ReclaimScript::Quoted(kept) + " " +
            ReclaimScript::Quoted(ReclaimScript::Shown(kept)) + "\n";
    for (size_t i = 0; i < group.files.size(); ++i) {
        if (plan.roles[i] != Role::Act) continue;
        const std::string& path = group.files[i].path;
        text += "act " + ReclaimScript::Quoted(path) + " " +
                ReclaimScript::Quoted(ReclaimScript::Shown(path)) + "\n";
    }
    return text + "\n";
}

// Exits 1 when any file was skipped, in a dry run too.
const char* const kEnd = R"(# End: tells what was done.
if [ -n "$apply" ]; then
    summary Done
else
    summary "Dry run"
fi
if [ "$skipped" -ne 0 ]; then
    exit 1
fi
exit 0
)";
}  // namespace

ReclaimScript::Plan ReclaimScript::PlanGroup(const ReclaimGroup& group, KeepRule keep) {
    const auto& files = group.files;
    Plan plan;
    // Every file starts as Act; the passes below narrow that role.
    plan.roles.assign(files.size(), Role::Act);

    // Roles a file has whatever is kept, and how many paths of the group each file has
    // (a group may hold many thousands of empty files: no pairwise comparisons).
    bool referenceFile = false;
    // The set holds views into group.files, valid while the group lives. A path seen before
    // becomes Repeated and adds nothing to pathsOfFile.
    std::unordered_set<std::string_view> paths;
    // Counts the distinct paths per device and inode, so a file with two paths in the group counts
    // 2.
    std::map<std::pair<uint64_t, uint64_t>, int> pathsOfFile;
    for (size_t i = 0; i < files.size(); ++i) {
        const ReclaimFile& file = files[i];
        if (!paths.insert(file.path).second) {
            plan.roles[i] = Role::Repeated;
            continue;
        }
        ++pathsOfFile[{file.device, file.inode}];
        // The tests run in order: a relative path is NotAbsolute even if it is a link, and a
        // reference file counts only when it is absolute and no link.
        if (file.path.empty() || file.path.front() != '/')
            plan.roles[i] = Role::NotAbsolute;
        else if (file.isSymlink)
            plan.roles[i] = Role::SymLink;
        else if (file.reference)
            referenceFile = true;
    }

    // The kept file: a file, not a link; one of the reference files when there are some.
    for (size_t i = 0; i < files.size(); ++i) {
        // When an eligible reference file exists, only reference files compete. Example: with
        // newest, reference A and newer B, A is kept.
        if (plan.roles[i] != Role::Act || (referenceFile && !files[i].reference)) continue;
        if (plan.kept < 0 || Better(files[i], files[static_cast<size_t>(plan.kept)], keep))
            plan.kept = static_cast<int>(i);
    }
    // Every file was Repeated, NotAbsolute or SymLink: roles stay, actions stay 0.
    if (plan.kept < 0) return plan;  // only links, or paths the script cannot place
    const ReclaimFile& kept = files[static_cast<size_t>(plan.kept)];
    plan.roles[static_cast<size_t>(plan.kept)] = Role::Kept;

    // SameFile is tested before LinkedTo because a hard link of the kept file also has two paths
    // in the group.
    for (size_t i = 0; i < files.size(); ++i) {
        if (plan.roles[i] != Role::Act) continue;
        const ReclaimFile& file = files[i];
        if (file.reference) {
            plan.roles[i] = Role::Reference;
        } else if (SameFile(file, kept)) {
            plan.roles[i] = Role::SameFile;
        } else if (pathsOfFile[{file.device, file.inode}] > 1) {
            // Another path of the group is this file (a hard link) or points to it (a
            // symbolic link): removing it would leave that link dangling, and one name of
            // several frees no space.
            plan.roles[i] = Role::LinkedTo;
        } else {
            ++plan.actions;
            // The whole size is counted whatever other names the file has outside the group; the
            // script's own gain counts it only when its link count is 1.
            plan.freedBytes += file.size;
        }
    }
    return plan;
}

bool ReclaimScript::Write(const std::vector<ReclaimGroup>& groups, ReclaimAction action,
                          KeepRule keep, const Origin& origin,
                          const std::function<bool(std::string_view)>& write) {
    // Every plan is made first because the header needs their totals before any group is written.
    // Writing stops at the first piece refused.
    std::vector<Plan> plans;
    plans.reserve(groups.size());
    for (const auto& group : groups) plans.push_back(PlanGroup(group, keep));
    if (!write(Head(groups, plans, action, keep, origin)) || !write(Code(action))) return false;
    for (size_t i = 0; i < groups.size(); ++i)
        if (!write(GroupText(groups[i], plans[i], i + 1, groups.size(), action))) return false;
    return write(kEnd);
}

// Accepts exactly the spellings Name returns, e.g. "hardlink"; anything else gives nullopt.
std::optional<ReclaimAction> ReclaimScript::ParseAction(std::string_view text) {
    for (const auto action :
         {ReclaimAction::Remove, ReclaimAction::HardLink, ReclaimAction::SymLink})
        if (text == Name(action)) return action;
    return std::nullopt;
}

// Same for keep rules, e.g. "shortest-path".
std::optional<KeepRule> ReclaimScript::ParseKeepRule(std::string_view text) {
    for (const auto keep :
         {KeepRule::First, KeepRule::Newest, KeepRule::Oldest, KeepRule::ShortestPath})
        if (text == Name(keep)) return keep;
    return std::nullopt;
}

std::string_view ReclaimScript::Name(ReclaimAction action) {
    switch (action) {
        case ReclaimAction::Remove:
            return "remove";
        case ReclaimAction::HardLink:
            return "hardlink";
        case ReclaimAction::SymLink:
            return "symlink";
    }
    return "";
}

std::string_view ReclaimScript::Name(KeepRule keep) {
    switch (keep) {
        case KeepRule::First:
            return "first";
        case KeepRule::Newest:
            return "newest";
        case KeepRule::Oldest:
            return "oldest";
        case KeepRule::ShortestPath:
            return "shortest-path";
    }
    return "";
}

// Inside single quotes every byte is literal, a newline included; a ' closes the quote, adds an
// escaped quote and reopens, e.g. it's gives 'it'\''s'.
std::string ReclaimScript::Quoted(std::string_view bytes) {
    std::string out = "'";
    for (const char c : bytes) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// With quoting on, a " in the name becomes \", so the text stays one line between its own quotes.
std::string ReclaimScript::Shown(std::string_view bytes) {
    return '"' + Escaped(bytes, true) + '"';
}
