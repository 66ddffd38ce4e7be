// Where `scan` writes its export: the out stream, or the file -o names. A name that stands for
// a stream the program already holds open (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) is written through that stream as it was opened, appending where it was
// opened for appending, never replacing the file behind it. Any other name goes to
// ExportResults, which replaces a regular file whole and writes a dangling link's target.
#pragma once

#include <cstdio>
#include <string>

#include "ResultsExport.h"

class OutputStream;

class OutputTarget {
public:
    // path: what -o names; empty for the out stream.
    explicit OutputTarget(std::string path);

    // Whether the export can be written there, told before the search so that a bad -o
    // fails at once: a message on err and false when it cannot. Creates and changes
    // nothing.
    bool Check(std::FILE* err) const;
    // Writes the export; a failure is told on err. False when the export is not whole.
    bool Write(const DocumentWriter& document, std::FILE* out, std::FILE* err) const;

    // The descriptor a name stands for (1 for /dev/stdout, N for /dev/fd/N), or -1.
    static int DescriptorOf(const std::string& path);

private:
    std::string m_path;
    int m_descriptor;  // the stream -o names, or -1
};
