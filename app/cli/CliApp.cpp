/*
 * Builds the whole pairvex-cli command line with CLI11 and dispatches to the command it names.
 * Options of scan and hash are bound to fields of local ScanCommand and HashCommand objects, and
 * CacheCommand adds its own subcommand, so after parse each object holds its settings and only the
 * parsed subcommand runs. Parse errors, --help and --version arrive as CLI::ParseError. app.exit
 * writes their text into string streams, which are then copied to out and err. The status returned
 * is the command's own, 2 for a usage error, or 1 when help text cannot be written.
 */
#include "CliApp.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "CliError.h"
#ifndef _WIN32
#include "CacheCommand.h"
#endif
#include "HashCommand.h"
#include "OutputStream.h"
#include "PairvexVersion.h"
#include "ScanCommand.h"
#include "Translation.h"

int CliApp::Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                bool errIsTerminal) {
    Translation::Setup();
    CLI::App app{_("Pairvex finds duplicate files: equal ids mean equal content."),
                 CliError::kProgram};
    // The words CLI11 puts around our texts in --help, in the user's language too.
    auto formatter = app.get_formatter();
    formatter->label("Usage", _("Usage"));
    formatter->label("OPTIONS", _("OPTIONS"));
    formatter->label("REQUIRED", _("REQUIRED"));
    formatter->label("Positionals", _("Positionals"));
    formatter->label("Needs", _("Needs"));
    formatter->label("Excludes", _("Excludes"));
    // Every option added after this line is listed under the translated Options heading in --help.
    app.option_defaults()->group(_("Options"));
    app.set_help_flag("-h,--help", _("Print this help message and exit"));
    app.set_version_flag("--version", std::string(CliError::kProgram) + " " PAIRVEX_VERSION,
                         _("Print the program's name and version and exit"));
    // A parse error is printed as "pairvex-cli: reason" followed by a hint line; app.exit uses
    // this for errors other than help and version.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string(CliError::kProgram) + ": " + e.what() + "\n" +
               _("Run with --help for more information.") + "\n";
    });
    // Exactly one of scan, hash or, off Windows, cache must be named; none is a usage error.
    app.require_subcommand(1);
    app.footer(
        _("Examples:\n"
          "  pairvex-cli scan --duplicates ~/Photos > doubles.txt\n"
          "  pairvex-cli hash -c list.md5"));

    // The bound fields keep their initial values unless the matching option is given.
    ScanCommand scan;
    CLI::App* scanApp = app.add_subcommand(
        "scan", _("Search a folder and its sub-folders and write the tab-separated results"));
    scanApp->group(_("Subcommands"));
    scanApp->set_help_flag("-h,--help", _("Print this help message and exit"));
    scanApp->add_option("-o,--output", scan.m_output, _("Write the results to FILE, not stdout"))
        ->option_text(_("FILE"));
    scanApp->add_flag("-q,--quiet", scan.m_quiet, _("No progress, totals or summary on stderr"));
    scanApp->add_flag("-d,--duplicates", scan.m_duplicates,
                      _("Write only the files that have a duplicate, group after group"));
    scanApp->add_flag("--follow-links", scan.m_followLinks,
                      _("Walk symbolic links to folders too; a folder already being walked is "
                        "not entered again (Windows always walks them)"));
    // A value outside 1 to 64, such as -j 0, fails at parse time and leads to status 2.
    scanApp
        ->add_option("-j,--jobs", scan.m_threads,
                     _("Hashing threads (default: one per processor); the results do not change"))
        ->option_text("N")
        ->check(CLI::Range(1u, 64u));
    // expected(1) makes each --reference take one value, so a FOLDER after it stays positional;
    // TakeAll keeps every repetition, as in --reference a --reference b.
    scanApp
        ->add_option("--reference", scan.m_references,
                     _("A folder whose files are kept (repeatable; walked first): with -d, only "
                       "groups with a file inside and one outside are written"))
        ->option_text(_("FOLDER"))
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    scanApp->add_option("--min-size", scan.m_minSize, _("Leave out files smaller than SIZE"))
        ->option_text(_("SIZE"));
    scanApp->add_option("--max-size", scan.m_maxSize, _("Leave out files larger than SIZE"))
        ->option_text(_("SIZE"));
    // Same shape as --reference: one pattern per --exclude, all of them kept.
    scanApp
        ->add_option("--exclude", scan.m_excludes,
                     _("Leave out files and folders whose name or path below the folder given "
                       "matches PATTERN (repeatable; a folder left out is not entered)"))
        ->option_text(_("PATTERN"))
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    scanApp->add_flag("--skip-hidden", scan.m_skipHidden,
                      _("Leave out files and folders whose name starts with \".\""));
    // IsMember rejects any other word at parse time, before scan.Run sees the value.
    scanApp
        ->add_option("--format", scan.m_format,
                     _("tsv (default: the export), json, csv, or fdupes (groups of paths)"))
        ->option_text(_("FORMAT"))
        ->check(CLI::IsMember({"tsv", "json", "csv", "fdupes"}));
    scanApp
        ->add_option("--script", scan.m_script,
                     _("With -d: instead of the list, write a sh script that removes the extra "
                       "copies or replaces them with hard or symbolic links, checking every byte "
                       "first (remove, hardlink or symlink)"))
        ->option_text(_("ACTION"))
        ->check(CLI::IsMember({"remove", "hardlink", "symlink"}));
    scanApp
        ->add_option("--keep", scan.m_keep,
                     _("The file a script keeps of each group: first (walk order, the default), "
                       "newest, oldest or shortest-path; a file under --reference always"))
        ->option_text(_("RULE"))
        ->check(CLI::IsMember({"first", "newest", "oldest", "shortest-path"}));
#ifndef _WIN32
    // Defined only off Windows, where the digest cache exists; on Windows --cache is an unknown
    // option and a usage error.
    scanApp->add_flag("--cache", scan.m_cache,
                      _("Take the digest of a file unchanged since an earlier scan (same device, "
                        "inode, size, modification and change times) from the cache, unread; "
                        "record every file read"));
    scanApp
        ->add_option("--cache-file", scan.m_cacheFile,
                     _("The cache for --cache (implies it; default "
                       "$XDG_CACHE_HOME/pairvex/digests.sqlite)"))
        ->option_text(_("PATH"));
#endif
    // required() makes a scan without any folder a usage error.
    scanApp->add_option("FOLDER", scan.m_folders, _("The folders to search, as one search"))
        ->required();
    scanApp->footer(
        _("Several folders are one search: one list, one summary; a folder given twice or\n"
          "inside another is walked once. SIZE: bytes, or a number with K, M, G or T (1K =\n"
          "1024). PATTERN: * ? [...] as the shell has them, * across folders too; \"/x\"\n"
          "matches at the top only, \"x/\" folders only. In json and csv a name that is not\n"
          "valid UTF-8 shows its bytes in a base64 field beside it (json: name_base64, csv:\n"
          "bytes as they are).\n"
          "Without -q, stderr ends with the groups of duplicates, their files and the space all\n"
          "but one copy of each group take. Exit status: 0 done, 1 error, 2 usage error;\n"
          "stopped by Ctrl-C, SIGTERM or SIGHUP, what was found is written and the status is\n"
          "130, 143 or 129.\n"
          "Examples: pairvex-cli scan --duplicates ~/Photos > doubles.txt\n"
          "  pairvex-cli scan -d --reference ~/Archive --min-size 1M --exclude '*.tmp' ~/Dump\n"
          "  pairvex-cli scan -d --format json ~/Photos | jq '.groups | length'\n"
          "  pairvex-cli scan -d --script hardlink --keep oldest ~/Photos > dedupe.sh;\n"
          "  sh dedupe.sh (shows what it would do), sh dedupe.sh --apply (does it)"));

    HashCommand hash;
    CLI::App* hashApp = app.add_subcommand("hash", _("Print the digest of files or of a text"));
    hashApp->group(_("Subcommands"));
    hashApp->set_help_flag("-h,--help", _("Print this help message and exit"));
    hashApp->footer(
        _("Give either --text TEXT, one or more FILEs (\"-\" is standard input), or --check\n"
          "LIST. A LIST holds lines \"DIGEST  FILE\" as this command prints them, or tagged\n"
          "lines \"MD5 (FILE) = DIGEST\" whose tag names the algorithm; each FILE is hashed\n"
          "with -a and shown as \"FILE: OK\", \"FILE: FAILED\" or \"FILE: FAILED open or read\";\n"
          "the exit status is 1 when any line failed.\n"
          "Example: pairvex-cli hash -a sha256 *.iso > list.txt; pairvex-cli hash -a sha256 "
          "-c list.txt"));
    // The allowed names come from HashCommand itself, so -a accepts only what it lists.
    hashApp->add_option("-a,--algorithm", hash.m_algorithm, _("Algorithm (default md5)"))
        ->check(CLI::IsMember(HashCommand::AlgorithmNames()));
    // style is kept as an Option so that --check can exclude it below.
    CLI::Option* style =
        hashApp
            ->add_option("-s,--style", hash.m_style,
                         _("1 plain, 2 blank after each byte, 3 upper case, 4 both (default 1)"))
            ->check(CLI::Range(1, 4));
    hashApp->add_option("--offset", hash.m_offset, _("Start reading files at byte N"))
        ->option_text("N")
        ->check(CLI::NonNegativeNumber);
    // One of a text, files or a list to check. The files are the subcommand's own
    // positionals, not an option group's, so that "--" ends its options as everywhere.
    CLI::Option* text =
        hashApp->add_option("--text", hash.m_text, _("Hash this text instead of files"))
            ->option_text(_("TEXT"));
    // The files are the hash subcommand's positionals, kept as an Option so that excludes and
    // count can refer to them.
    CLI::Option* files = hashApp->add_option("FILE", hash.m_files, _("Files to hash"));
    CLI::Option* check =
        hashApp
            ->add_option("-c,--check", hash.m_check,
                         _("Check the digests listed in LIST (\"-\": standard input)"))
            ->option_text(_("LIST"))
            ->excludes(style);
    // With check's exclusion of style, these make text, files and check mutually exclusive; that
    // at least one is given is checked after parsing.
    text->excludes(files)->excludes(check);
    files->excludes(check);
    // needs(check) turns --status without -c into a usage error; --quiet and --ignore-missing
    // below are bound the same way.
    hashApp
        ->add_flag("--status", hash.m_status,
                   _("With --check: print nothing, the exit status tells"))
        ->needs(check);
    hashApp->add_flag("--quiet", hash.m_quiet, _("With --check: no line for a file that passed"))
        ->needs(check);
    hashApp
        ->add_flag("--ignore-missing", hash.m_ignoreMissing,
                   _("With --check: a missing file is no failure and is not shown"))
        ->needs(check);

#ifndef _WIN32
    // The digest cache's upkeep: the cache exists on Linux only.
    CacheCommand cache;
    // AddTo binds the cache options and callbacks to the local cache object, which lives until Run
    // returns, as those callbacks require.
    const CLI::App* cacheApp = cache.AddTo(app);
#endif

    // CLI11 writes help, version and error text to C++ streams, so that text is gathered here and
    // copied to the FILE streams after the try.
    std::ostringstream outText;
    std::ostringstream errText;
    int status;
    try {
        app.parse(argc, argv);
#ifndef _WIN32
        // The cache command returns at once with CacheCommand::Run's status; a successful parse
        // has put nothing into outText or errText.
        if (cacheApp->parsed()) return cache.Run(out, err);
#endif
        // CLI11's excludes only forbid more than one source; having none is turned into a
        // RequiredError here, which the catch below reports like any parse error.
        if (hashApp->parsed() && text->count() + files->count() + check->count() == 0)
            throw CLI::RequiredError(_("Give --text TEXT, one or more FILEs or --check LIST"),
                                     static_cast<int>(CLI::ExitCodes::RequiredError));
        // After require_subcommand and the cache branch above, the parsed subcommand is scan or
        // hash, so the other branch is hash.
        status = scanApp->parsed() ? scan.Run(out, err, errIsTerminal) : hash.Run(out, err);
    } catch (const CLI::ParseError& e) {
        // app.exit puts help or version text into outText and returns 0, or puts the failure
        // message into errText and returns a CLI11 code.
        status = app.exit(e, outText, errText);
        // Every nonzero CLI11 code, the RequiredError above included, is reported as 2.
        if (status != 0) status = 2;
    }
    // Help and version text goes through OutputStream, and a write that Finish reports as failed
    // turns the status into 1.
    if (!outText.str().empty()) {
        OutputStream help(out);
        help.Write(outText.str());
        if (!help.Finish(err)) status = 1;
    }
    // Error text follows any help text, written as it is.
    std::fputs(errText.str().c_str(), err);
    return status;
}
