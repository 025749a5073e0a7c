#!/usr/bin/env bash
# Times Tolmara beside the R packages users would otherwise run, on the same
# generated genotypes and the same distance classes, and prints the table
# with the ratios of this one run as Markdown:
#   vegan mantel.correlog   (Mantel correlogram, a test per class) N = 500, 1000
#   spdep moran.mc          (Moran's I per class)                  N = 1000, 2000
#   ade4 mantel.randtest    (one global Mantel test)               N = 1000, 2000
# against the batch tool's Gregorius distogram (vegan, ade4) and Moran
# correlogram (spdep). Installs R and the three packages from Debian first.
#
# Environment: BUILD (build directory, default build), PEER_PERMUTATIONS
# (default 999; the peers take minutes per case at N = 1000 on one core),
# TOLMARA_REPEATS (runs of the batch tool per case, median; default 3).
set -euo pipefail

BUILD=${BUILD:-build}
PERMUTATIONS=${PEER_PERMUTATIONS:-999}
REPEATS=${TOLMARA_REPEATS:-3}
CLASSES=10
# One fifteenth of the generated square's diagonal (1000 m), as the
# benchmark's settings use.
CLASS_SIZE=94.28

PACKAGES=(r-base-core r-cran-vegan r-cran-spdep r-cran-ade4)
missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "bench-peers: installing ${missing[*]}" >&2
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2 --target tolmara-bench tolmara-cli >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Whole-process time of the batch tool: prints "cpu wall", medians of REPEATS runs.
tolmara() { # measure threads file
  local cpu=() wall=()
  for ((r = 0; r < REPEATS; ++r)); do
    local t
    t=$( { /usr/bin/time -f "%U %S %e" "$BUILD/src/cli/tolmara-cli" --kind multilocus \
      --measure "$1" --classes "$CLASSES" --class-size "$CLASS_SIZE" \
      --permutations "$PERMUTATIONS" --threads "$2" --seed 1 --quiet \
      --report "$work/report.txt" "$3" >/dev/null; } 2>&1 | tail -1)
    cpu+=("$(awk '{ print $1 + $2 }' <<<"$t")")
    wall+=("$(awk '{ print $3 }' <<<"$t")")
  done
  echo "$(printf '%s\n' "${cpu[@]}" | median) $(printf '%s\n' "${wall[@]}" | median)"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { r = a / b; printf(r >= 100 ? "%.0fx" : "%.1fx", r) }'; }

echo "Machine: $(nproc) cores; load average at the start $(cut -d' ' -f1-3 /proc/loadavg);" \
  "$PERMUTATIONS permutations, $CLASSES classes of $CLASS_SIZE m, 10 loci"
echo
echo "| peer | N | peer CPU (s) | peer wall (s) | Tolmara | Tolmara 1 thread CPU (s) |" \
  "Tolmara 2 threads wall (s) | ratio by CPU (1 thread each) | ratio by wall (Tolmara on 2 threads) |"
echo "|---|---:|---:|---:|---|---:|---:|---:|---:|"
for peer in "vegan-correlog 500 gregorius" "vegan-correlog 1000 gregorius" \
  "spdep-moran 1000 moran" "spdep-moran 2000 moran" \
  "ade4-mantel 1000 gregorius" "ade4-mantel 2000 gregorius"; do
  read -r task n measure <<<"$peer"
  file="$work/genotypes-$n.txt"
  [[ -f $file ]] || "$BUILD/bench/tolmara-bench" --write-genotypes "$file" --samples "$n"
  read -r peerCpu peerWall < <(Rscript bench/peers/peers.R "$task" "$file" "$PERMUTATIONS" \
    "$CLASS_SIZE" "$CLASSES" 2>/dev/null | tail -1)
  read -r oneCpu _ < <(tolmara "$measure" 1 "$file")
  read -r _ twoWall < <(tolmara "$measure" 2 "$file")
  echo "| $task | $n | $peerCpu | $peerWall | $measure | $oneCpu | $twoWall |" \
    "$(ratio "$peerCpu" "$oneCpu") | $(ratio "$peerWall" "$twoWall") |"
done
echo
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
