#!/usr/bin/env bash
# Compares the outputs of two builds of tolmara-cli (and tolmara-mpi when
# both builds have it and mpirun is installed) over a table of runs: every
# measure on the bundled examples and the tests' data, the class schemes,
# the statistics, imports, VCF, shards and their merge, the pair-block mode,
# and command lines and files that must be refused. Every file a run writes,
# its standard output, its standard error and its exit status must be
# byte-identical.
#
#   scripts/compare-builds.sh OLD_BIN_DIR NEW_BIN_DIR
#
# A BIN_DIR holds tolmara-cli (and optionally tolmara-mpi), e.g. the
# build/src/cli of a checkout of the older commit with the binaries copied
# into one folder. Exit status 0 when every run agrees, 1 otherwise.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR" >&2
    exit 2
fi
old_bin=$(cd "$1" && pwd)
new_bin=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The run date of the provenance, fixed so that two runs agree.
export SOURCE_DATE_EPOCH=1700000000
export LC_ALL=C

# name | arguments (after the outputs, run from the repository's root)
runs=$(
    cat <<EOF
gregorius|--kind multilocus --measure gregorius --seed 1 --permutations 99 examples/genotypes.txt
moran|--kind multilocus --measure moran --seed 2 --permutations 99 --mantel examples/genotypes.txt
geary|--kind multilocus --measure geary --seed 3 --permutations 99 --class-scheme count --classes 5 examples/genotypes.txt
common-skip|--kind multilocus --measure common --missing skip --seed 4 --permutations 99 examples/genotypes.txt
common-compare|--kind multilocus --measure common --seed 4 --permutations 99 --boundary upper examples/genotypes.txt
loiselle|--measure loiselle --samples examples/oaks-samples.csv --seed 5 --permutations 99 --jackknife examples/oaks.gen
ritland|--measure ritland --samples examples/oaks-samples.csv --seed 5 --permutations 99 --regression-range 0,5 examples/oaks.gen
nei|--kind frequencies --measure nei --coords geographic --seed 6 --permutations 99 examples/frequencies.txt
fst|--kind frequencies --measure fst --seed 7 --permutations 99 --class-scheme limits --limits 100,300,600 examples/frequencies.txt
freq-gregorius|--kind frequencies --measure gregorius --seed 8 --permutations 99 --correction bonferroni examples/frequencies.txt
block|--kind traits --measure block --seed 9 --permutations 99 --mantel-log --jackknife examples/traits.txt
bands|--kind bands --measure tanimoto --coords geographic --seed 10 --permutations 99 examples/bands.txt
bands-nopermutation|--kind bands --measure tanimoto --no-permutation --pairs examples/bands.txt
cap|--kind multilocus --measure moran --seed 11 --permutations 99 --max-distance 50% examples/genotypes.txt
genepop-pooled|--kind frequencies --measure nei --samples examples/oaks-samples.csv --seed 12 --permutations 99 examples/oaks.gen
genalex|--measure gregorius --seed 13 --permutations 99 tests/data/input/import/beech-genalex-xy.csv
genalex-no-positions|--measure gregorius --seed 13 --permutations 99 tests/data/input/import/beech-genalex.txt
spagedi|--measure moran --missing mean --seed 14 --permutations 99 --file-classes tests/data/input/import/beech-spagedi.txt
structure|--measure gregorius --samples tests/data/input/import/beech-sheet.csv --seed 15 --permutations 99 tests/data/input/import/beech-two-rows.str
genetix|--measure gregorius --samples tests/data/input/import/beech-sheet.csv --seed 16 --permutations 99 tests/data/input/import/beech.gtx
fstat|--measure gregorius --samples tests/data/input/import/beech-sheet-in-order.csv --match-samples order --seed 17 --permutations 99 tests/data/input/import/beech.dat
vcf-gregorius|--measure gregorius --samples examples/snps-samples.csv --seed 18 --permutations 99 --min-maf 0.05 examples/snps.vcf.gz
vcf-moran|--measure moran --samples examples/snps-samples.csv --max-missing 0 --seed 19 --permutations 99 --mantel examples/snps.vcf.gz
vcf-pooled|--kind frequencies --measure nei --samples examples/snps-samples.csv --seed 27 --permutations 99 examples/snps.vcf.gz
vcf-loiselle|--measure loiselle --samples examples/snps-samples.csv --seed 20 --permutations 99 examples/snps.vcf.gz
smouse-peakall|--kind multilocus --measure smouse-peakall --bootstrap 99 --seed 24 --permutations 99 examples/genotypes.txt
directions|--kind multilocus --measure loiselle --directions 4 --seed 25 --permutations 99 examples/genotypes.txt
bearing-weights|--kind multilocus --measure moran --bearing-weights 4 --seed 26 --permutations 99 examples/genotypes.txt
pair-blocks|--kind multilocus --measure moran --pair-blocks --seed 21 --permutations 99 examples/genotypes.txt
bad-kind|--kind nonsense --measure moran examples/genotypes.txt
bad-measure|--kind traits --measure moran examples/traits.txt
bad-file|--kind multilocus --measure moran tests/data/input/text-for-position.txt
truncated|--kind multilocus --measure moran tests/data/input/truncated-record.txt
missing-file|--kind multilocus --measure moran no-such-file.txt
EOF
)

# Both builds run in the same folder, $work/run, where the data are reached
# as from the repository's root: messages, partial results and provenance
# name the files they read and write, and must name the same ones. A case's
# steps run there in turn; the folder is then kept as $work/SIDE/CASE.
begin_case() {
    rm -rf "$work/run"
    mkdir -p "$work/run"
    ln -s "$root/examples" "$work/run/examples"
    ln -s "$root/tests" "$work/run/tests"
}

# One step: its stdout, stderr and exit status kept as STEP.stdout, ...
step() {
    local name=$1
    shift
    (cd "$work/run" && "$@" >"$name.stdout" 2>"$name.stderr")
    echo $? >"$work/run/$name.status"
}

end_case() {
    local side=$1 name=$2
    rm "$work/run/examples" "$work/run/tests"
    mkdir -p "$work/$side"
    mv "$work/run" "$work/$side/$name"
}

binary_of() {
    if [ "$1" = old ]; then echo "$old_bin/$2"; else echo "$new_bin/$2"; fi
}

differences=0
compare() {
    local name=$1
    if diff -r "$work/old/$name" "$work/new/$name" >"$work/diff" 2>&1; then
        # The exit status of the case's last step, to show that the table
        # tries what it means to: runs that work and runs refused.
        local last
        last=$(ls -t "$work/new/$name"/*.status | head -1)
        echo "same       $name (exit status $(cat "$last"))"
    else
        echo "DIFFERENT  $name"
        head -20 "$work/diff" | sed 's/^/    /'
        differences=$((differences + 1))
    fi
}

while IFS='|' read -r name arguments; do
    [ -z "$name" ] && continue
    for side in old new; do
        begin_case
        # shellcheck disable=SC2086
        step run "$(binary_of $side tolmara-cli)" $arguments --report report.txt \
            --csv results.csv --json results.json --summary summary.txt --table table.csv --quiet
        end_case $side "$name"
    done
    compare "$name"
done <<<"$runs"

# The report on standard output alone, and the helps.
for side in old new; do
    begin_case
    step report "$(binary_of $side tolmara-cli)" --kind multilocus --measure gregorius --seed 1 \
        --permutations 99 --quiet examples/genotypes.txt
    step help "$(binary_of $side tolmara-cli)" --help
    step merge-help "$(binary_of $side tolmara-cli)" merge --help
    end_case $side standard-output
done
compare standard-output

# Three shards and their merge, in both modes.
for mode in ordinary pair-blocks; do
    extra=""
    [ "$mode" = pair-blocks ] && extra="--pair-blocks"
    for side in old new; do
        begin_case
        for k in 1 2 3; do
            # shellcheck disable=SC2086
            step "shard$k" "$(binary_of $side tolmara-cli)" --kind multilocus --measure moran \
                --seed 22 --permutations 99 --quiet $extra --shard "$k/3" --partial "part$k.json" \
                examples/genotypes.txt
        done
        step merge "$(binary_of $side tolmara-cli)" merge part1.json part2.json part3.json \
            --report report.txt --json results.json --summary summary.txt
        end_case $side "shards-$mode"
    done
    compare "shards-$mode"
done

# The MPI program, when both builds have it.
if command -v mpirun >/dev/null && [ -x "$old_bin/tolmara-mpi" ] && [ -x "$new_bin/tolmara-mpi" ]; then
    for side in old new; do
        begin_case
        step mpi mpirun --allow-run-as-root --oversubscribe -np 2 "$(binary_of $side tolmara-mpi)" \
            --kind multilocus --measure moran --mantel --seed 23 --permutations 99 --quiet \
            --report report.txt --json results.json --summary summary.txt examples/genotypes.txt
        end_case $side mpi
    done
    compare mpi
else
    echo "skipped    mpi (no mpirun, or a build without tolmara-mpi)"
fi

if [ "$differences" -gt 0 ]; then
    echo "$differences case(s) differ"
    exit 1
fi
echo "every case gives byte-identical outputs"
