# Sourced by the benchmarks that search a generated tree.
#
# bench_tree DIR ARGS...: makes DIR with `make_tree.py DIR ARGS...` unless a tree made so is
# complete there. A folder this did not make (no DIR.making or DIR.complete beside it) and
# that holds anything is searched as it stands and never emptied: a benchmark pointed at
# /usr or a home folder must not remove it.
bench_tree() {
    local tree=$1
    shift
    [[ -f $tree.complete ]] && return 0
    if [[ ! -f $tree.making && -d $tree && -n $(ls -A "$tree") ]]; then
        echo "$tree: not made by the benchmarks: searched as it is" >&2
        return 0
    fi
    if [[ -e $tree && ! -d $tree ]]; then
        echo "$tree: not a folder" >&2
        return 1
    fi
    touch "$tree.making"
    rm -rf "$tree"  # ours, left half made
    mkdir -p "$tree"
    python3 bench/make_tree.py "$tree" "$@"
    touch "$tree.complete"
    rm -f "$tree.making"
}
