#!/usr/bin/env bash
# Fuzzes the list-directed reader, the four data file loaders, the
# importers (Genepop, GenAlEx, SPAGeDi, the sample sheet) and the VCF reader with
# libFuzzer: builds the targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/, then runs each target in
# turn, one process at a time, for the given number of seconds. The data
# files of the input tests (tests/data/input/) are seeds as well, so the
# corpus holds no copies of them.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Targets: list_reader multilocus_loader frequency_loader trait_loader
# band_loader importers vcf_loader (default: all, 60 seconds each). The seeds in
# fuzz/corpus/ (fuzz/corpus-vcf/ for the VCF reader) are
# read, never written; what a run learns is kept in build-fuzz/corpus/ for
# the next run. An input that crashes, hangs or runs out of memory is saved
# in build-fuzz/artifacts/; copy it into fuzz/corpus/ under a name saying
# what it shows, so the test suite replays it from then on.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(list_reader multilocus_loader frequency_loader trait_loader band_loader importers
           fstat_importer structure_importer genetix_importer vcf_loader)
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "fuzz: the time per target must be a whole number of seconds, not '$seconds'" >&2
  exit 2
fi

bash "$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found; the Debian packages clang and libclang-rt-14-dev provide it and libFuzzer" >&2
  exit 1
fi

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

mkdir -p "$build/artifacts"
found=0
for target in "${targets[@]}"; do
  program="$build/fuzz_$target"
  if [[ ! -x "$program" ]]; then
    echo "fuzz: no target '$target'" >&2
    exit 2
  fi
  learned="$build/corpus/$target"
  mkdir -p "$learned"
  before=$(ls "$build/artifacts" | wc -l)
  echo "fuzz: $target for $seconds s"
  # -timeout: an input that takes longer is a hang; -rss_limit_mb and
  # -malloc_limit_mb: one that needs more memory is a fault too.
  status=0
  seeds=("$root/fuzz/corpus" "$root/tests/data/input")
  if [[ "$target" == vcf_loader ]]; then seeds=("$root/fuzz/corpus-vcf"); fi
  "$program" "$learned" "${seeds[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -max_len=8192 -dict="$root/fuzz/data-files.dict" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" 2>"$build/$target.log" || status=$?
  grep -E '^stat::number_of_executed_units|^Done|ERROR|check failed' "$build/$target.log" || true
  after=$(ls "$build/artifacts" | wc -l)
  if ((status != 0 || after > before)); then
    echo "fuzz: $target found a fault; see $build/$target.log and $build/artifacts/" >&2
    found=1
  fi
done

if ((found)); then
  exit 1
fi
echo "fuzz: no faults found"
