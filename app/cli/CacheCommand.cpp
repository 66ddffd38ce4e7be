/*
 * Wires the cache subcommand and its three actions into CLI11, then carries out the chosen one on
 * the digest cache. AddTo binds --cache-file to m_cacheFile and gives each action subcommand a
 * callback that stores its Action in m_action. Run is called after parsing and reads both fields.
 * It resolves the path, opens the cache only if the file exists, runs the action, and prints its
 * counts to out or a reason to err.
 */
#include "CacheCommand.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cinttypes>

#include "CliError.h"
#include "DigestCache.h"
#include "Translation.h"

CLI::App* CacheCommand::AddTo(CLI::App& app) {
    CLI::App* cache = app.add_subcommand("cache", _("Keep up the digest cache of scan --cache"));
    cache
        ->add_option("--cache-file", m_cacheFile,
                     _("The cache (default $XDG_CACHE_HOME/pairvex/digests.sqlite, or "
                       "~/.cache/pairvex/digests.sqlite)"))
        ->option_text("PATH");
    // Exactly one of prune, clear or stats must follow, otherwise parsing fails, so a callback
    // sets m_action before Run.
    cache->require_subcommand(1);
    const struct {
        const char* name;
        const char* help;
        Action action;
    } actions[] = {
        {"prune", _("Drop the records of files that are gone or changed"), Action::Prune},
        {"clear", _("Remove every record, keeping an empty cache"), Action::Clear},
        {"stats", _("Print the number of records and the size on disk"), Action::Stats},
    };
    for (const auto& [name, help, action] : actions) {
        CLI::App* sub = cache->add_subcommand(name, help);
        sub->fallthrough();  // --cache-file after the action too
        // The action is copied into the lambda because callbacks run during parsing, after AddTo
        // has returned and the local table is gone; this is captured too, so the object must
        // outlive parsing.
        sub->callback([this, chosen = action] { m_action = chosen; });
    }
    cache->footer(
        _("A record holds a file's device, inode, size, modification and change times, its\n"
          "digest and its folder; prune lists those folders and keeps the records of files\n"
          "still there with the same stamp.\n"
          "Example: pairvex-cli cache prune"));
    return cache;
}

int CacheCommand::Run(std::FILE* out, std::FILE* err) const {
    const std::string path = m_cacheFile.empty() ? DigestCache::DefaultPath() : m_cacheFile;
    // DefaultPath gives an empty path when it has nothing to build one from, which the message
    // puts down to HOME.
    if (path.empty()) {
        CliError::Print(err, _("no place for the cache: HOME is not set (use --cache-file)"));
        return 1;
    }
    DigestCache::Counts counts;
    DigestCache::PruneResult pruned;
    int64_t removed = 0;
    struct stat st;
    // Only ENOENT counts as missing; any other stat failure goes on to Open, which reports its own
    // reason.
    const bool missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    // A missing file is left alone: nothing is opened or made, and the output below shows the
    // counts as they were default-constructed.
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
            // When the action itself fails, the cache's own warning replaces any left by Open, and
            // that is what gets printed.
            if (!done) warning = cache->TakeWarning();
        }
        if (!done) {
            std::fprintf(err, "%s\n", warning.c_str());
            return 1;
        }
    }
    switch (m_action) {
        case Action::Prune:
            std::fprintf(
                out, "%s\n",
                Translation::Fill(_("Records dropped: %s - kept: %s"),
                                  {std::to_string(pruned.dropped), std::to_string(pruned.kept)})
                    .c_str());
            break;
        case Action::Clear:
            std::fprintf(
                out, "%s\n",
                Translation::Fill(_("Records removed: %s"), {std::to_string(removed)}).c_str());
            break;
        case Action::Stats:
            std::fprintf(out, "%s\n",
                         Translation::Fill(
                             missing ? _("Cache: %s (not made yet)\nRecords: %s\nFolders: "
                                         "%s\nSize on disk: %s bytes")
                                     : _("Cache: %s\nRecords: %s\nFolders: %s\nSize on disk: %s "
                                         "bytes"),
                             {path, std::to_string(counts.records), std::to_string(counts.folders),
                              std::to_string(counts.bytesOnDisk)})
                             .c_str());
            break;
    }
    return 0;
}
