#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing and benchmarking Pelorin need,
# and only those that are missing, so that a second run costs nothing.
#   install-deps.sh [--packaging]   also what making and checking the Debian package needs
set -euo pipefail

packages=(
    g++ cmake make ninja-build pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n fonts-wqy-microhei
    qt6-tools-dev qt6-l10n-tools
    libxxhash-dev libarchive-dev zlib1g-dev libre2-dev
    clang libclang-rt-14-dev
    gzip bzip2 xz-utils zstd zip
    python3 help2man
)
if [ "${1:-}" = "--packaging" ]; then
    packages+=(dpkg-dev lintian desktop-file-utils appstream shared-mime-info)
fi

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
