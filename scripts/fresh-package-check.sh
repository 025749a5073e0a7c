#!/usr/bin/env bash
# Runs as root on a fresh Debian 12 machine beside tolmara_*.deb (see
# check-package.sh --fresh): installs it with its dependencies, runs the batch
# tool on a bundled example, reads its manual page and the desktop program's
# version, then purges it and checks that no file is left behind.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

# Every path outside the places where apt, dpkg and the logs keep their
# records, which change by design.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /srv -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache \
    -o -path /var/log -o -path /root \) -prune -o -print | sort
}

packages() { dpkg-query -W -f '${Package}\n' | sort; }

apt-get update -qq
snapshot >/tmp/before.txt
packages >/tmp/packages-before.txt
apt-get install -y ./tolmara_*.deb

echo "== tolmara-cli"
tolmara-cli --version
tolmara-cli --kind multilocus --measure gregorius \
  /usr/share/doc/tolmara/examples/genotypes.txt >/tmp/report.txt
head -n 30 /tmp/report.txt
echo "== man tolmara-cli"
MANWIDTH=80 man tolmara-cli >/tmp/man.txt
head -n 25 /tmp/man.txt
grep -q -- '--measure' /tmp/man.txt
echo "== tolmara --version"
QT_QPA_PLATFORM=offscreen tolmara --version
echo "== file types"
grep -q 'x-genepop' /usr/share/mime/globs2
grep -q 'tolmara.desktop' /usr/share/applications/mimeinfo.cache 2>/dev/null ||
  echo "(no desktop database on this machine: desktop-file-utils is not installed)"

apt-get purge -y --autoremove tolmara
# apt's autoremove keeps a dependency that a package of the machine
# recommends; the installation brought it, so it goes too.
kept=$(packages | comm -13 /tmp/packages-before.txt -)
if [[ -n $kept ]]; then
  echo "== purging dependencies apt kept (recommended by packages of the machine):" $kept
  # shellcheck disable=SC2086
  apt-get purge -y --autoremove $kept
fi
packages >/tmp/packages-after.txt
snapshot >/tmp/after.txt
if ! diff /tmp/packages-before.txt /tmp/packages-after.txt ||
  ! diff /tmp/before.txt /tmp/after.txt; then
  echo "fresh-package-check: packages or files differ from before the installation, above" >&2
  exit 1
fi
echo "fresh-package-check: installed, ran, purged; nothing left behind"
