#!/usr/bin/env bash
# tolmara-mpi on 1, 2, 3 and 4 ranks against one tolmara-cli run of the same
# command: the report, the CSV file and the JSON file byte for byte, in the
# ordinary and in the pair-block mode. An error on the ranks ends the run with
# one message and no output.
#
#   scripts/check-mpi.sh TOLMARA_CLI TOLMARA_MPI [MPIEXEC]
set -euo pipefail
cli=$1
mpi=$2
mpiexec=${3:-mpirun}
data="$(cd "$(dirname "$0")/.." && pwd)/examples/genotypes.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

launch=("$mpiexec" --oversubscribe)
# Open MPI refuses to start as root unless told that it is meant.
if [[ $(id -u) -eq 0 ]]; then launch+=(--allow-run-as-root); fi
options=(--kind multilocus --measure moran --seed 2024 --permutations 101 --classes 6 --threads 1)
outputs() { echo --report "$work/$1.txt" --csv "$work/$1.csv" --json "$work/$1.json"; }

"$cli" "${options[@]}" $(outputs cli) "$data"
for ranks in 1 2 3 4; do
    "${launch[@]}" -np "$ranks" "$mpi" "${options[@]}" $(outputs "mpi$ranks") "$data"
    for extension in txt csv json; do
        cmp "$work/cli.$extension" "$work/mpi$ranks.$extension"
    done
    echo "tolmara-mpi on $ranks rank(s): the same bytes as tolmara-cli"
done

# The pair-block mode: the same bytes on every number of ranks and as one
# tolmara-cli run of that mode; against the ordinary mode the numbers agree to
# 1e-12 relative (the sums are added in another order), the p-values and
# shares aside, which may differ where a permuted value ties the observed one.
blocks=(--kind multilocus --measure gregorius --seed 2024 --permutations 101 --classes 6
    --threads 1)
"$cli" "${blocks[@]}" $(outputs ordinary) "$data"
"$cli" "${blocks[@]}" --pair-blocks $(outputs blocks) "$data"
for ranks in 1 2 3 4; do
    "${launch[@]}" -np "$ranks" "$mpi" "${blocks[@]}" --pair-blocks $(outputs "blocks$ranks") \
        "$data"
    for extension in txt csv json; do
        cmp "$work/blocks.$extension" "$work/blocks$ranks.$extension"
    done
    echo "tolmara-mpi --pair-blocks on $ranks rank(s): the same bytes as tolmara-cli --pair-blocks"
done
# Line by line: the same keys and texts; numbers within 1e-12 relative.
awk -v tolerance=1e-12 '
    function abs(x) { return x < 0 ? -x : x }
    NR == FNR { ordinary[FNR] = $0; next }
    {
        a = ordinary[FNR]; b = $0
        if (a == b) next
        key = a; sub(/:.*/, "", key)
        if (key ~ /"p_/) next
        x = a; y = b
        sub(/^[^:]*: */, "", x); sub(/,$/, "", x)
        sub(/^[^:]*: */, "", y); sub(/,$/, "", y)
        number = "^-?[0-9.]+([eE][-+]?[0-9]+)?$"
        scale = abs(x) > 1 ? abs(x) : 1
        if (index(b, ":") && x ~ number && y ~ number && abs(x - y) <= tolerance * scale) next
        print "line " FNR ": " a " | " b > "/dev/stderr"; bad = 1
    }
    END { exit bad }' "$work/ordinary.json" "$work/blocks.json"
echo "tolmara-cli --pair-blocks: the numbers of the ordinary mode to 1e-12"

if "${launch[@]}" -np 3 "$mpi" "${options[@]}" $(outputs failed) "$work/missing.txt" \
    2> "$work/failed.err"; then
    echo "tolmara-mpi ran on a missing data file" >&2
    exit 1
fi
grep -q "^tolmara-mpi: error: rank 0: .*missing.txt" "$work/failed.err" ||
    { cat "$work/failed.err" >&2; echo "no message naming the rank and the file" >&2; exit 1; }
if ls "$work"/failed.* 2> /dev/null | grep -v failed.err; then
    echo "a failed run wrote output" >&2
    exit 1
fi
echo "tolmara-mpi on a missing data file: one message, no output"
