#!/usr/bin/env bash
# tolmara-mpi on 1, 2, 3 and 4 ranks against one tolmara-cli run of the same
# command: the report, the CSV file and the JSON file byte for byte, in the
# ordinary and in the pair-block mode; every output option on 1 to 3 ranks. An error on the ranks ends the run with
# one message and no output.
#
#   scripts/check-mpi.sh TOLMARA_CLI TOLMARA_MPI [MPIEXEC]
set -euo pipefail
# Runs compared byte for byte must not differ in the second they finished.
export SOURCE_DATE_EPOCH=1700000000
# Absolute: some runs below start in a folder of their own.
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mpi=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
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

# Every option of where the outputs go, alone and together, on 1 to 3 ranks:
# the same files and the same standard output as tolmara-cli, in a folder of
# their own so that any file written is compared.
output_cases=(
    "--report out.txt"
    "--csv out.csv"
    "--json out.json"
    "--summary out-summary.txt"
    "--table out-table.csv"
    "--export-native out-native.txt"
    "--pairs"
    "--pairs --report out.txt"
    "--report - --summary - --table -"
    "--csv - --json out.json --summary out-summary.txt --table out-table.csv"
    "--no-permutation --summary out-summary.txt --table out-table.csv"
)
# The plot only where the build has plotting.
if "$cli" "${options[@]}" --plot "$work/probe.svg" "$data" 2> /dev/null; then
    output_cases+=("--plot out.svg --plot-at mean --table out-table.csv")
fi
in_folder() ( cd "$1" && shift && "$@" )
case_number=0
for output_case in "${output_cases[@]}"; do
    case_number=$((case_number + 1))
    read -r -a given <<< "$output_case"
    case_options=("${options[@]}")
    if [[ " $output_case " == *" --no-permutation "* ]]; then
        case_options=(--kind multilocus --measure moran --classes 6 --threads 1)
    fi
    folder="$work/outputs-$case_number"
    mkdir -p "$folder/cli"
    in_folder "$folder/cli" "$cli" "${case_options[@]}" "${given[@]}" "$data" > "$folder/cli.out"
    if [[ ! -s "$folder/cli.out" ]] && [[ -z "$(ls -A "$folder/cli")" ]]; then
        echo "tolmara-cli $output_case wrote nothing" >&2
        exit 1
    fi
    for ranks in 1 2 3; do
        mkdir -p "$folder/mpi$ranks"
        in_folder "$folder/mpi$ranks" "${launch[@]}" -np "$ranks" "$mpi" "${case_options[@]}" \
            "${given[@]}" "$data" > "$folder/mpi$ranks.out"
        cmp "$folder/cli.out" "$folder/mpi$ranks.out"
        diff -r "$folder/cli" "$folder/mpi$ranks"
    done
    echo "tolmara-mpi $output_case on 1 to 3 ranks: the same bytes as tolmara-cli"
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
