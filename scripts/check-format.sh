#!/usr/bin/env bash
# Fails, listing the files, when a tracked C++ file differs from what
# clang-format (the version the set-up step installs) makes of it.
# `make format` rewrites them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

unformatted=()
while IFS= read -r file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files '*.cpp' '*.h')

if ((${#unformatted[@]} > 0)); then
  echo "check-format: ${#unformatted[@]} file(s) differ from clang-format; run 'make format':"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "check-format: every C++ file is formatted"
