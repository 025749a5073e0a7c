#!/usr/bin/env bash
# Builds the Debian package (make package) and checks it: its contents,
# lintian (no errors), desktop-file-validate and appstreamcli on the desktop
# entry and AppStream file it holds. With --fresh DIR (the fresh-machine
# tools, e.g. ../shared/tools/fresh), it also installs the package on a fresh
# Debian 12 root, runs the batch tool on an example, reads its manual page,
# and checks that purging the package leaves no file behind.
set -euo pipefail
cd "$(dirname "$0")/.."

fresh=""
if [[ ${1:-} == --fresh ]]; then
  fresh=$(realpath "$2")
fi
build=${BUILD:-build}

make package BUILD="$build"
version=$(sed -n 's/^project(Tolmara VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/tolmara_${version}_amd64.deb"
[[ -f $deb ]] || { echo "check-package: $deb was not made" >&2; exit 1; }
echo "check-package: $deb"

failed=0
fail() { echo "check-package: FAILED: $*" >&2; failed=1; }

[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies computed from the binaries"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expected=(
  /usr/bin/tolmara-cli
  /usr/share/man/man1/tolmara-cli.1.gz
  /usr/share/bash-completion/completions/tolmara-cli
  /usr/share/doc/tolmara/copyright
  /usr/share/doc/tolmara/changelog.gz
  /usr/share/doc/tolmara/user-guide.md
  /usr/share/doc/tolmara/cli.md
  /usr/share/doc/tolmara/examples/genotypes.txt
  /usr/share/doc/tolmara/examples/oaks.gen
)
if [[ -x $build/src/ui/tolmara ]]; then
  expected+=(
    /usr/bin/tolmara
    /usr/share/man/man1/tolmara.1.gz
    /usr/share/applications/tolmara.desktop
    /usr/share/metainfo/org.tolmara.Tolmara.metainfo.xml
    /usr/share/mime/packages/tolmara.xml
    /usr/share/icons/hicolor/scalable/apps/tolmara.svg
    /usr/share/icons/hicolor/48x48/apps/tolmara.png
    /usr/share/icons/hicolor/128x128/apps/tolmara.png
    /usr/share/icons/hicolor/256x256/apps/tolmara.png
  )
fi
if [[ -x $build/src/mpi/tolmara-mpi ]]; then
  expected+=(/usr/bin/tolmara-mpi /usr/share/man/man1/tolmara-mpi.1.gz)
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
if [[ -f $unpacked/usr/share/applications/tolmara.desktop ]]; then
  desktop-file-validate "$unpacked/usr/share/applications/tolmara.desktop" ||
    fail "desktop-file-validate"
  appstreamcli validate --no-net --pedantic \
    "$unpacked/usr/share/metainfo/org.tolmara.Tolmara.metainfo.xml" || fail "appstreamcli validate"
fi
zcat "$unpacked/usr/share/man/man1/tolmara-cli.1.gz" | grep -q -- '--measure' ||
  fail "the manual page of tolmara-cli has no --measure"

# Lintian refuses nothing as root but says so; its errors fail the check.
lintian --fail-on error --allow-root --display-info "$deb" || fail "lintian reports errors"

if [[ -n $fresh ]]; then
  # The fresh root clones a git checkout: one with the package and the
  # check that runs inside.
  carrier=$(mktemp -d)
  cp "$deb" scripts/fresh-package-check.sh "$carrier/"
  git -C "$carrier" init -q
  git -C "$carrier" add .
  git -C "$carrier" -c user.name=check -c user.email=check@localhost commit -qm package
  "$fresh/run-in-fresh.sh" -t 1800 "$carrier" 'bash fresh-package-check.sh' ||
    fail "the package on a fresh machine"
  rm -rf "$carrier"
fi

if ((failed)); then
  exit 1
fi
echo "check-package: all checks passed"
