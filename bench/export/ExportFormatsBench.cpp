// Speed and memory of the export writers: writes ROWS synthetic rows (folders of 1,000
// files, one file in four a duplicate) in each format to a sink that only counts, and
// reports rows per second and the most heap held above the start while writing. The rows
// are made as they are read, so what the heap holds is the writer's own.
//
// usage: export_formats_bench [ROWS]   (default 1000000)
#include <malloc.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "CsvExport.h"
#include "FdupesExport.h"
#include "JsonExport.h"

namespace {
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Rows made on demand. A row's texts stay valid for the next three rows read, which covers
// every writer (none keeps a row past the next one it reads).
class SyntheticRows : public ExportRows {
public:
    SyntheticRows(size_t count, bool selection) : m_count(count), m_selection(selection) {}
    size_t Count() const override { return m_count; }
    ExportRow Row(size_t index) const override {
        Texts& texts = m_texts[m_next++ % m_texts.size()];
        texts.folder = "/home/someone/Pictures/2019/folder-" + std::to_string(index / 1000) + "/";
        texts.name = "IMG_" + std::to_string(index) + ".jpg";
        // A selection: groups of two. A full list: every fourth row repeats the first of
        // its four.
        const size_t first = m_selection ? index - index % 2 : index % 4 == 3 ? index - 3 : index;
        for (size_t i = 0; i < texts.digest.size(); ++i)
            texts.digest[i] = static_cast<unsigned char>((first >> (i % 8)) + i);
        ExportRow row;
        row.groupId = static_cast<int32_t>(first);
        row.folder = texts.folder;
        row.fileName = texts.name;
        row.size = static_cast<int64_t>(first * 7919 % 5000000);
        row.digest = texts.digest.data();
        row.reference = index % 2 == 1;
        return row;
    }

private:
    struct Texts {
        std::string folder;
        std::string name;
        std::array<unsigned char, 16> digest{};
    };
    size_t m_count;
    bool m_selection;
    mutable std::array<Texts, 4> m_texts;
    mutable size_t m_next = 0;
};

using Writer = bool (*)(const ExportRows&, bool, const std::function<bool(std::string_view)>&);

void Measure(const char* name, Writer write, size_t count, bool groups) {
    const SyntheticRows rows(count, groups);
    const size_t heapBefore = HeapInUse();
    size_t heapMost = heapBefore;
    size_t bytes = 0;
    size_t pieces = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool written = write(rows, groups, [&](std::string_view piece) {
        bytes += piece.size();
        // The heap is looked at every 1,024 pieces: often enough to see a list held whole.
        if (++pieces % 1024 == 0) {
            const size_t heap = HeapInUse();
            if (heap > heapMost) heapMost = heap;
        }
        return true;
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-8s %-10s %s %10zu rows %8.3f s %10.0f rows/s %9.1f MiB out %8.1f MiB heap\n",
                name, groups ? "groups" : "every row", written ? "ok" : "FAILED", count, seconds,
                static_cast<double>(count) / seconds, static_cast<double>(bytes) / 1048576.0,
                static_cast<double>(heapMost - heapBefore) / 1048576.0);
}
}  // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    for (const bool groups : {false, true}) {
        Measure("json", &JsonExport::Write, count, groups);
        Measure("csv", &CsvExport::Write, count, groups);
        Measure("fdupes", &FdupesExport::Write, count, groups);
    }
    return 0;
}
