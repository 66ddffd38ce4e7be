// `pairvex-cli cache prune|clear|stats`: the upkeep of the digest cache of `scan --cache`
// (Linux only, as the cache is).
#pragma once

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

class CacheCommand {
public:
    enum class Action { Prune, Clear, Stats };

    std::string m_cacheFile;  // empty: DigestCache::DefaultPath()
    Action m_action = Action::Stats;

    // Adds the `cache` subcommand with its actions and --cache-file to app; returns it.
    CLI::App* AddTo(CLI::App& app);

    // Runs the action; a cache file that does not exist is an empty cache and is not made.
    // The exit status: 0 done, 1 when the cache cannot be opened or the action fails (the
    // reason on err).
    int Run(std::FILE* out, std::FILE* err) const;
};
