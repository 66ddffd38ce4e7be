// The command line of pairvex-cli: parses it and runs the chosen command.
#pragma once

#include <cstdio>

class CliApp {
public:
    // The exit status: the command's own, 0 for --help and --version, 2 for a usage error.
    // errIsTerminal turns the progress line of `scan` on.
    static int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                   bool errIsTerminal);
};
