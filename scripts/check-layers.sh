#!/usr/bin/env bash
# Draws the folder graph of src/ from the #include lines and fails on an
# include of a folder that the including folder's library does not link
# (directly or through the folders it links), and on a cycle among the
# declared links. The links of the core folders are read from the
# tolmara_core_layer(...) lines of src/CMakeLists.txt, so the build and this
# check hold one list. The front ends (cli, mpi, ui) may include every core
# folder; mpi may include cli as well.
#
# Usage: scripts/check-layers.sh [--graph]   (--graph prints the edges found)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A links=()
core=()
while read -r folder rest; do
  core+=("$folder")
  deps=""
  for library in $rest; do
    case "$library" in
      tolmara_*) deps+=" ${library#tolmara_}" ;;
    esac
  done
  links[$folder]="$deps"
done < <(sed -n 's/^tolmara_core_layer(\([a-z]*\)\(.*\))$/\1\2/p' src/CMakeLists.txt)

if ((${#core[@]} == 0)); then
  echo "check-layers: no tolmara_core_layer(...) line found in src/CMakeLists.txt"
  exit 1
fi

# The folders below `folder`: everything its links reach. A folder that
# reaches itself lies on a cycle.
declare -A below=()
failures=()
for folder in "${core[@]}"; do
  declare -A seen=()
  pending=(${links[$folder]})
  while ((${#pending[@]} > 0)); do
    next="${pending[0]}"
    pending=("${pending[@]:1}")
    [[ -n "${seen[$next]:-}" ]] && continue
    seen[$next]=1
    pending+=(${links[$next]:-})
  done
  if [[ -n "${seen[$folder]:-}" ]]; then
    failures+=("src/CMakeLists.txt: the folder $folder links itself through a cycle")
  fi
  below[$folder]=" ${!seen[*]} "
  unset seen
done

front_ends=(cli mpi ui)
below[cli]=" ${core[*]} "
below[ui]=" ${core[*]} "
below[mpi]=" ${core[*]} cli "

declare -A edges=()
for folder in "${core[@]}" "${front_ends[@]}"; do
  [[ -d "src/$folder" ]] || continue
  while IFS=: read -r file line included; do
    target="${included%%/*}"
    [[ "$target" == "$folder" ]] && continue
    edges["$folder -> $target"]=$((${edges["$folder -> $target"]:-0} + 1))
    if [[ "${below[$folder]}" != *" $target "* ]]; then
      failures+=("$file:$line: $folder includes $target/, which is not below it")
    fi
  done < <(grep -rnoE '^#include "[a-z]+/[^"]*"' "src/$folder" | sed -E 's/:#include "/:/; s/"$//')
done

if [[ "${1:-}" == "--graph" ]]; then
  for edge in "${!edges[@]}"; do
    echo "$edge (${edges[$edge]})"
  done | sort
fi

if ((${#failures[@]} > 0)); then
  echo "check-layers: ${#failures[@]} include(s) or link(s) against the layers:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "check-layers: no folder includes one above it, and the layers have no cycle"
