/*
 * Reads export documents back into one common text form, so a writer's output can be compared with
 * what its rows should read as. Expected renders rows straight into that form; FromJson parses
 * with nlohmann-json; FromPython runs the embedded script with python3; FdupesGroups splits fdupes
 * text into groups of paths. Each record is one line of id, hex folder, hex name, hex path, size,
 * digest and reference, with a "group" line before each group. Problems come back as text starting
 * with "bad" rather than as exceptions, so they show up as mismatches.
 */
#include "ExportReaders.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "TempDir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {
using Json = nlohmann::json;

// The script Python runs: prints the reading of the document in the common form.
const char* const kPythonReader = R"PY(
import base64, csv, json, sys

def is_utf8(raw):
    try:
        raw.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False

def text(obj, key):
    # The exact bytes: from the base64 member, which is there exactly when the bytes are
    # not UTF-8, or else the text's own UTF-8.
    if key + "_base64" in obj:
        raw = base64.b64decode(obj[key + "_base64"], validate=True)
        assert not is_utf8(raw), key + " is UTF-8 yet has a base64 member"
        return raw
    return obj[key].encode("utf-8")

def value(v, kind):
    if v is None:
        return "null"
    assert type(v) is kind, repr(v)
    return str(v).lower() if kind is bool else str(v)

def line(id, folder, name, path, size, digest, reference):
    print(" ".join([value(id, int), folder.hex(), name.hex(), path.hex(), value(size, int),
                    value(digest, str), value(reference, bool)]))

place = {"folder", "folder_base64", "name", "name_base64", "path", "path_base64"}
fmt, file_name = sys.argv[1], sys.argv[2]
if fmt == "json":
    with open(file_name, "rb") as f:
        doc = json.loads(f.read().decode("utf-8"))
    if "files" in doc:
        assert set(doc) == {"files"}, set(doc)
        for o in doc["files"]:
            assert set(o) <= place | {"id", "size", "digest", "reference"}, set(o)
            line(o["id"], text(o, "folder"), text(o, "name"), text(o, "path"), o["size"],
                 o["digest"], o["reference"])
    else:
        assert set(doc) == {"groups"}, set(doc)
        for g in doc["groups"]:
            assert set(g) == {"id", "digest", "size", "files"}, set(g)
            print("group")
            for o in g["files"]:
                assert set(o) <= place | {"reference"}, set(o)
                line(g["id"], text(o, "folder"), text(o, "name"), text(o, "path"), g["size"],
                     g["digest"], o["reference"])
elif fmt == "csv":
    with open(file_name, newline="", encoding="utf-8", errors="surrogateescape") as f:
        records = list(csv.reader(f, strict=True))
    assert records[0] == ["id", "folder", "name", "path", "size", "digest", "reference"], records[0]
    for r in records[1:]:
        assert len(r) == 7, r
        raw = [field.encode("utf-8", "surrogateescape") for field in r]
        assert r[6] in ("true", "false"), r[6]
        line(int(r[0]) if r[0] else None, raw[1], raw[2], raw[3], int(r[4]) if r[4] else None,
             r[5] if r[5] else None, r[6] == "true")
)PY";

// Paths are written as hex so that any byte, a newline included, stays on one line: "/d/" reads as
// 2f642f. An id or size that is neither null nor an integer prints as bad-number, so a wrong JSON
// type fails the comparison instead of throwing.
std::string Line(const Json& id, const std::string& folder, const std::string& name,
                 const std::string& path, const Json& size, const Json& digest,
                 const Json& reference) {
    auto number = [](const Json& v) {
        if (v.is_null()) return std::string("null");
        if (!v.is_number_integer()) return std::string("bad-number");
        return std::to_string(v.get<int64_t>());
    };
    std::string line = number(id) + " " + ExportReaders::HexBytes(folder) + " " +
                       ExportReaders::HexBytes(name) + " " + ExportReaders::HexBytes(path) + " " +
                       number(size) + " ";
    // A digest must be null or a string and a reference must be a boolean; any other type prints
    // as bad.
    line += digest.is_null() ? "null" : digest.is_string() ? digest.get<std::string>() : "bad";
    line += reference.is_boolean() ? (reference.get<bool>() ? " true" : " false") : " bad";
    return line + "\n";
}

// Each digit adds 6 bits, and a byte comes out whenever 8 have gathered. For "/w==", 63 then 48
// give bits 4080 with 12 counted, so (4080 >> 4) & 0xFF = 0xff, and the first '=' ends reading.
// Unsigned wraparound drops only bits that were already emitted.
std::string FromBase64(const std::string& text) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) throw std::runtime_error("base64 of a length not a multiple of 4");
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const size_t digit = kDigits.find(c);
        if (digit == std::string::npos) throw std::runtime_error("not a base64 digit");
        bits = (bits << 6) | static_cast<unsigned>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

std::string Text(const Json& object, const std::string& key) {
    // The base64 member wins when present; if neither key exists, at throws, and FromJson reports
    // that as bad.
    if (object.contains(key + "_base64")) return FromBase64(object.at(key + "_base64"));
    return object.at(key).get<std::string>();
}
}  // namespace

std::string ExportReaders::HexBytes(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // Goes through unsigned char so that byte 0xff indexes 15 and 15, giving ff, rather than a
        // negative value.
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte / 16];
        text += kDigits[byte % 16];
    }
    return text;
}

// Renders rows as they should read back. In group mode a group line opens before the first row,
// before and after any row with no digest, and wherever the id changes: ids 0, 0, then one without
// a digest, then 3, give group, row, row, group, row, group, row.
std::string ExportReaders::Expected(const std::vector<TestRow>& rows, bool groups) {
    std::string text;
    bool started = false;
    bool grouped = false;
    int32_t groupId = -1;
    for (const TestRow& row : rows) {
        if (groups) {
            if (!started || !grouped || !row.digest || row.groupId != groupId) text += "group\n";
            started = true;
            grouped = row.digest.has_value();
            groupId = row.groupId;
        }
        // The id prints only for a row that has a digest and an id of 0 or more; a negative size
        // prints as null.
        const bool known = row.digest && row.groupId >= 0;
        text += Line(known ? Json(row.groupId) : Json(nullptr), row.folder, row.fileName,
                     row.folder + row.fileName, row.size >= 0 ? Json(row.size) : Json(nullptr),
                     row.digest ? Json(TestRows::Hex(*row.digest)) : Json(nullptr),
                     Json(row.reference));
    }
    return text;
}

// The document must hold exactly one member, files or groups; without a files member it is read as
// groups. Parse errors, missing keys and wrong types are caught and appended as a bad line after
// whatever was read so far.
std::string ExportReaders::FromJson(const std::string& document) {
    std::string text;
    try {
        const Json doc = Json::parse(document);
        if (doc.contains("files")) {
            if (doc.size() != 1) return "bad: members beside files\n";
            for (const Json& o : doc.at("files"))
                text += Line(o.at("id"), Text(o, "folder"), Text(o, "name"), Text(o, "path"),
                             o.at("size"), o.at("digest"), o.at("reference"));
        } else {
            if (doc.size() != 1) return "bad: members beside groups\n";
            for (const Json& g : doc.at("groups")) {
                text += "group\n";
                // The group's id, size and digest are repeated on each of its file lines, matching
                // Expected.
                for (const Json& o : g.at("files"))
                    text += Line(g.at("id"), Text(o, "folder"), Text(o, "name"), Text(o, "path"),
                                 g.at("size"), g.at("digest"), o.at("reference"));
            }
        }
    } catch (const std::exception& e) {
        text += std::string("bad: ") + e.what() + "\n";
    }
    return text;
}

std::string ExportReaders::FromPython(const std::string& format, const std::string& document,
                                      int& status) {
    // The temporary directory holds the script and the document for the run; 2>&1 sends Python's
    // tracebacks and assertion messages into output.
    TempDir dir;
    const std::string script = dir.Write("reader.py", kPythonReader);
    const std::string file = dir.Write("document", document);
    std::string output;
    status = Run("/usr/bin/python3 " + Quote(script) + " " + format + " " + Quote(file) + " 2>&1",
                 output);
    return output;
}

// A group is a run of lines ended by a blank line. A line starting with a backslash is escaped and
// loses that backslash: \a\nb reads as a, LF, b, and a lone trailing backslash or any other escape
// makes the path bad. Text after the last newline, or a group with no blank line after it, adds a
// bad entry.
std::vector<std::vector<std::string>> ExportReaders::FdupesGroups(const std::string& text) {
    std::vector<std::vector<std::string>> groups;
    std::vector<std::string> group;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            groups.push_back({"bad: no line end after " + text.substr(start)});
            break;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            // A blank line with no group before it adds a bad entry and still adds the empty
            // group.
            if (group.empty()) groups.push_back({"bad: a blank line with no group before it"});
            groups.push_back(group);
            group.clear();
            continue;
        }
        if (line[0] != '\\') {
            group.push_back(line);
            continue;
        }
        std::string path;
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i] != '\\') {
                path += line[i];
                continue;
            }
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (next == '\\' || next == 'n' || next == 'r') {
                path += next == '\\' ? '\\' : next == 'n' ? '\n' : '\r';
                ++i;
            } else {
                path = "bad: " + line;
                break;
            }
        }
        group.push_back(path);
    }
    if (!group.empty()) groups.push_back({"bad: a group with no blank line after it"});
    return groups;
}

// On Windows nothing runs and -1 comes back. Otherwise the child's standard output is read to its
// end before pclose waits; a normal exit gives its exit code, while a signal or a failed popen
// gives -1.
int ExportReaders::Run(const std::string& command, std::string& output) {
    output.clear();
#ifdef _WIN32
    (void)command;
    return -1;
#else
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// Wraps the text in single quotes, inside which the shell treats nothing as special, and writes
// each ' as '\'' to close, escape and reopen: it's becomes 'it'\''s'.
std::string ExportReaders::Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
