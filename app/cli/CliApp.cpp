#include "CliApp.h"

#include <CLI/CLI.hpp>
#include <sstream>

#ifndef _WIN32
#include "CacheCommand.h"
#endif
#include "HashCommand.h"
#include "PairvexVersion.h"
#include "ScanCommand.h"

int CliApp::Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                bool errIsTerminal) {
    CLI::App app{"Pairvex finds duplicate files: equal ids mean equal content.", "pairvex-cli"};
    app.set_version_flag("--version", PAIRVEX_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Examples:\n"
        "  pairvex-cli scan --duplicates ~/Photos > doubles.txt\n"
        "  pairvex-cli hash -c list.md5");

    ScanCommand scan;
    CLI::App* scanApp = app.add_subcommand(
        "scan", "Search a folder and its sub-folders and write the tab-separated results");
    scanApp->add_option("-o,--output", scan.m_output, "Write the results to FILE, not stdout")
        ->option_text("FILE");
    scanApp->add_flag("-q,--quiet", scan.m_quiet, "No progress, totals or summary on stderr");
    scanApp->add_flag("-d,--duplicates", scan.m_duplicates,
                      "Write only the files that have a duplicate, group after group");
    scanApp->add_flag("--follow-links", scan.m_followLinks,
                      "Walk symbolic links to folders too; a folder already being walked is "
                      "not entered again (Windows always walks them)");
    scanApp
        ->add_option("-j,--jobs", scan.m_threads,
                     "Hashing threads (default: one per processor); the results do not change")
        ->option_text("N")
        ->check(CLI::Range(1u, 64u));
    scanApp->add_option("FOLDER", scan.m_folders, "The folders to search, as one search")
        ->required();
    scanApp->footer(
        "Without -q, stderr ends with the groups of duplicates, their files and the space all\n"
        "but one copy of each group take.\n"
        "Example: pairvex-cli scan --duplicates ~/Photos > doubles.txt");

    HashCommand hash;
    CLI::App* hashApp = app.add_subcommand("hash", "Print the digest of files or of a text");
    hashApp->footer(
        "Give either --text TEXT, one or more FILEs, or --check LIST. A LIST holds lines\n"
        "\"DIGEST  FILE\" as this command prints them (md5sum's lines too); each FILE is hashed\n"
        "with -a and shown as \"FILE: OK\", \"FILE: FAILED\" or \"FILE: FAILED open or read\";\n"
        "the exit status is 1 when any line failed.\n"
        "Example: pairvex-cli hash -a sha256 *.iso > list.txt; pairvex-cli hash -a sha256 -c "
        "list.txt");
    hashApp->add_option("-a,--algorithm", hash.m_algorithm, "Algorithm (default md5)")
        ->check(CLI::IsMember(HashCommand::AlgorithmNames()));
    CLI::Option* style =
        hashApp
            ->add_option("-s,--style", hash.m_style,
                         "1 plain, 2 blank after each byte, 3 upper case, 4 both (default 1)")
            ->check(CLI::Range(1, 4));
    hashApp->add_option("--offset", hash.m_offset, "Start reading files at byte N")
        ->option_text("N")
        ->check(CLI::NonNegativeNumber);
    // One of a text, files or a list to check.
    CLI::Option_group* input = hashApp->add_option_group("input", "A text, files or a list");
    input->add_option("--text", hash.m_text, "Hash this text instead of files");
    input->add_option("FILE", hash.m_files, "Files to hash");
    input->add_option("-c,--check", hash.m_check, "Check the digests listed in LIST")
        ->option_text("LIST")
        ->excludes(style);
    input->require_option(1);

#ifndef _WIN32
    // The digest cache's upkeep: the cache exists on Linux only.
    CacheCommand cache;
    const CLI::App* cacheApp = cache.AddTo(app);
#endif

    std::ostringstream outText;
    std::ostringstream errText;
    int status;
    try {
        app.parse(argc, argv);
#ifndef _WIN32
        if (cacheApp->parsed()) return cache.Run(out, err);
#endif
        status = scanApp->parsed() ? scan.Run(out, err, errIsTerminal) : hash.Run(out, err);
    } catch (const CLI::ParseError& e) {
        status = app.exit(e, outText, errText);
        if (status != 0) status = 2;
    }
    std::fputs(outText.str().c_str(), out);
    std::fputs(errText.str().c_str(), err);
    return status;
}
