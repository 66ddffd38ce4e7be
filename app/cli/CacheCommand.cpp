#include "CacheCommand.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cinttypes>

#include "DigestCache.h"

CLI::App* CacheCommand::AddTo(CLI::App& app) {
    CLI::App* cache = app.add_subcommand("cache", "Keep up the digest cache of scan --cache");
    cache
        ->add_option("--cache-file", m_cacheFile,
                     "The cache (default $XDG_CACHE_HOME/pairvex/digests.sqlite, or "
                     "~/.cache/pairvex/digests.sqlite)")
        ->option_text("PATH");
    cache->require_subcommand(1);
    const struct {
        const char* name;
        const char* help;
        Action action;
    } actions[] = {
        {"prune", "Drop the records of files that are gone or changed", Action::Prune},
        {"clear", "Remove every record, keeping an empty cache", Action::Clear},
        {"stats", "Print the number of records and the size on disk", Action::Stats},
    };
    for (const auto& [name, help, action] : actions) {
        CLI::App* sub = cache->add_subcommand(name, help);
        sub->fallthrough();  // --cache-file after the action too
        sub->callback([this, chosen = action] { m_action = chosen; });
    }
    cache->footer(
        "A record holds a file's device, inode, size, modification and change times, its\n"
        "digest and its folder; prune lists those folders and keeps the records of files\n"
        "still there with the same stamp.\n"
        "Example: pairvex-cli cache prune");
    return cache;
}

int CacheCommand::Run(std::FILE* out, std::FILE* err) const {
    const std::string path = m_cacheFile.empty() ? DigestCache::DefaultPath() : m_cacheFile;
    if (path.empty()) {
        std::fprintf(err,
                     "pairvex-cli: no place for the cache: HOME is not set (use --cache-file)\n");
        return 1;
    }
    DigestCache::Counts counts;
    DigestCache::PruneResult pruned;
    int64_t removed = 0;
    struct stat st;
    const bool missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (!missing) {
        std::string warning;
        const std::unique_ptr<DigestCache> cache = DigestCache::Open(path, warning);
        bool done = false;
        if (cache) {
            switch (m_action) {
                case Action::Prune:
                    done = cache->Prune(pruned);
                    break;
                case Action::Clear:
                    done = cache->Clear(removed);
                    break;
                case Action::Stats:
                    done = cache->GetCounts(counts);
                    break;
            }
            if (!done) warning = cache->TakeWarning();
        }
        if (!done) {
            std::fprintf(err, "%s\n", warning.c_str());
            return 1;
        }
    }
    switch (m_action) {
        case Action::Prune:
            std::fprintf(out, "Records dropped: %" PRId64 " - kept: %" PRId64 "\n", pruned.dropped,
                         pruned.kept);
            break;
        case Action::Clear:
            std::fprintf(out, "Records removed: %" PRId64 "\n", removed);
            break;
        case Action::Stats:
            std::fprintf(out,
                         "Cache: %s%s\nRecords: %" PRId64 "\nFolders: %" PRId64
                         "\nSize on disk: %" PRId64 " bytes\n",
                         path.c_str(), missing ? " (not made yet)" : "", counts.records,
                         counts.folders, counts.bytesOnDisk);
            break;
    }
    return 0;
}
