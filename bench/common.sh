# Sourced by the benchmark scripts (bash): what each of them needs before it times anything.

# Sets cli to the pairvex-cli of a build (its full path), or exits saying to build it.
bench_cli() {
    cli=$(find "$1" -name pairvex-cli -type f -perm -u+x | head -n 1)
    [[ -n $cli ]] || { echo "no pairvex-cli under $1: build it first" >&2; exit 1; }
    cli=$(realpath "$cli")
}

# Exits unless every program named is installed.
bench_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool missing: bash scripts/setup.sh --bench" >&2; exit 1; }
    done
}

# Sets scratch to a new folder, removed when the script exits.
bench_scratch() {
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
}

# All of the above for a script timing pairvex-cli of a build into a results folder, with
# the programs it times beside it.
bench_setup() {
    local build=$1 results=$2
    shift 2
    bench_cli "$build"
    bench_need "$@"
    mkdir -p "$results"
    bench_scratch
}
