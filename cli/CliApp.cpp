/*
 * Builds the command line with CLI11: a scan and a hash subcommand whose options write straight
 * into the fields of a ScanCommand and a HashCommand. Run parses argv, then runs whichever command
 * was parsed. Help, version and parse errors are rendered by app.exit into string buffers and
 * copied to out and err afterwards, so all text goes to the streams the caller passed, not to the
 * process's own.
 */
#include "CliApp.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "HashCommand.h"
#include "ScanCommand.h"

int CliApp::Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                bool errIsTerminal) {
    CLI::App app{"Pairvex finds duplicate files: equal ids mean equal content.", "pairvex-cli"};
    app.set_version_flag("--version", PAIRVEX_VERSION);
    // Exactly one subcommand must be given, so when scan was not parsed hash was, and the dispatch
    // below needs no third case.
    app.require_subcommand(1);

    ScanCommand scan;
    CLI::App* scanApp = app.add_subcommand(
        "scan", "Search a folder and its sub-folders and write the tab-separated results");
    scanApp->add_option("-o,--output", scan.m_output, "Write the results to FILE, not stdout")
        ->option_text("FILE");
    scanApp->add_flag("-q,--quiet", scan.m_quiet, "No progress or totals on stderr");
    scanApp
        ->add_option("-j,--jobs", scan.m_threads,
                     "Hashing threads (default: one per processor); the results do not change")
        ->option_text("N")
        ->check(CLI::Range(1u, 64u));
    scanApp->add_option("FOLDER", scan.m_folder, "The folder to search")->required();

    HashCommand hash;
    CLI::App* hashApp = app.add_subcommand("hash", "Print the digest of files or of a text");
    hashApp->footer("Give either --text TEXT or one or more FILEs.");
    hashApp->add_option("-a,--algorithm", hash.m_algorithm, "Algorithm (default md5)")
        ->check(CLI::IsMember(HashCommand::AlgorithmNames()));
    hashApp
        ->add_option("-s,--style", hash.m_style,
                     "1 plain, 2 blank after each byte, 3 upper case, 4 both (default 1)")
        ->check(CLI::Range(1, 4));
    hashApp->add_option("--offset", hash.m_offset, "Start reading files at byte N")
        ->option_text("N")
        ->check(CLI::NonNegativeNumber);
    // Either a text or files, never both.
    CLI::Option_group* input = hashApp->add_option_group("input", "A text or files");
    input->add_option("--text", hash.m_text, "Hash this text instead of files");
    input->add_option("FILE", hash.m_files, "Files to hash");
    input->require_option(1);

    std::ostringstream outText;
    std::ostringstream errText;
    int status;
    try {
        app.parse(argc, argv);
        status = scanApp->parsed() ? scan.Run(out, err, errIsTerminal) : hash.Run(out, err);
    } catch (const CLI::ParseError& e) {
        status = app.exit(e, outText, errText);
        // app.exit returns 0 for --help and --version, whose text lands in outText, and non-zero
        // for a real parse error; every such error becomes status 2.
        if (status != 0) status = 2;
    }
    std::fputs(outText.str().c_str(), out);
    std::fputs(errText.str().c_str(), err);
    return status;
}
