#!/usr/bin/env bash
# Stands in for pairvex-cli when help2man reads it: with --version it prints the program's
# name and its own --version; with --help it prints the program's --help followed by the
# --help of every subcommand that help lists (and of theirs, if they have some), so the
# manual page describes every command and every option as the built program shows them,
# new ones included. Each subcommand's "Usage:" line joins the synopsis, and its text
# becomes a section of its own.
#     cli-help.sh PATH/TO/pairvex-cli --help|--version
set -euo pipefail
program=$1
case ${2:-} in
    --version)
        echo "pairvex-cli $("$program" --version)"
        exit 0
        ;;
    --help) ;;
    *)
        echo "usage: cli-help.sh PROGRAM --help|--version" >&2
        exit 2
        ;;
esac

# The subcommands a help text lists: the first word of each indented line of its
# "Subcommands:" block.
subcommands() {
    awk '/^Subcommands:/ { on = 1; next }
         on && /^[^ ]/ { on = 0 }
         on && /^  [a-z]/ { print $1 }' <<<"$1"
}

# Every command below the program, as "scan", "cache clear", ..., parents first.
commands=()
collect() {
    local sub
    while read -r sub; do
        [[ -n $sub ]] || continue
        commands+=("${*:+$* }$sub")
        collect "$@" "$sub"
    done < <(subcommands "$("$program" "$@" --help)")
}

main=$("$program" --help)
collect
((${#commands[@]})) || { echo "cli-help.sh: no subcommands in $program --help" >&2; exit 1; }

# The synopsis: the program's usage, then each command's.
grep -m1 '^Usage:' <<<"$main"
for command in "${commands[@]}"; do
    # shellcheck disable=SC2086
    "$program" $command --help | sed -n 's/^Usage: /  or:  /p' | head -n 1
done
# The rest of the program's help, its list of commands as a section, its examples last.
awk '/^Usage:/ { next }
     /^Examples:/ { exit }
     /^Subcommands:/ { print "*Commands*"; print ""; next }
     { print }' <<<"$main"
for command in "${commands[@]}"; do
    printf '\n*%s command*\n\n' "$command"
    # Its own lists as subsections, so they do not end in the program's options. A group of
    # options ("[Option Group: input]" and its indented lists) becomes one subsection.
    # shellcheck disable=SC2086
    "$program" $command --help |
        awk -v c="$command" '
            /^Usage:/ { next }
            /^\[Option Group: .*\]$/ {
                group = 1
                sub(/^\[Option Group: /, ""); sub(/\]$/, "")
                print ""
                print "Options of " c ", group " $0 ":"
                next
            }
            group && /^$/ { group = 0 }
            group && /^  (Options|Positionals):$/ { next }
            # Its description, then a blank line, then its options one level up.
            group && /^    / { if (group == 1) print ""; group = 2; sub(/^  /, ""); print; next }
            group { sub(/ +$/, ""); print; next }
            /^Options:/ { print "Options of " c ":"; next }
            /^Positionals:/ { print "Arguments of " c ":"; next }
            /^Subcommands:/ { print "Subcommands of " c ":"; next }
            { print }'
done
# The examples in the form help2man shows as typed commands.
printf '\n'
awk '/^Examples:/ { on = 1; print; next } on && /^  / { sub(/^  /, "  $ ") } on { print }' <<<"$main"
