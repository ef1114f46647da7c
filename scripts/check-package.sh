#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks Pelorin's Debian package on this machine, which it installs and removes again (as
# root, or through sudo):
#   - lintian reports no error (its warnings and notes are shown);
#   - no file of the package names the folders it was built in;
#   - the desktop entry and the AppStream metadata are valid;
#   - "dpkg -i" installs it; from the installed paths both programs say their version, and
#     the window starts from the desktop entry's command line, offscreen, on a sample log
#     and quits once it is loaded (PELORIN_QUIT_AFTER_LOAD);
#   - the desktop knows the window for .log files;
#   - "apt-get remove", and "apt-get purge" after a second install, leave no file of it, and
#     the list of files under /usr, /etc, /opt and /var/lib is the one from before the install.
#   check-package.sh DEB SAMPLE_LOG
set -uo pipefail
deb=$(realpath "$1")
sample=$(realpath "$2")
cd "$(dirname "$0")/.."
source_dir=$PWD
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The files and folders a package could leave behind, less dpkg's and apt's own records,
# which change with every install.
system_files() {
    find /usr /etc /opt /var/lib -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt \) -prune -o -print | sort
}

# Installed already (by hand, or by a run that was stopped): out with it, to start clean.
if dpkg-query -W -f='${db:Status-Status}' pelorin 2> /dev/null | grep -qv '^not-installed$'; then
    echo "check-package: removing the pelorin installed before" >&2
    "${apt[@]}" purge pelorin > /dev/null
fi

echo "--- lintian" >&2
lintian --fail-on error --display-info "$deb" >&2 || fail "lintian reports errors"

echo "--- the package's files" >&2
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
for folder in "$source_dir" "$(realpath "$(dirname "$deb")")"; do
    while IFS= read -r -d '' file; do
        if { [[ $file == *.gz ]] && zcat "$file" || cat "$file"; } | grep -qaF -- "$folder"; then
            fail "${file#"$work"/} names $folder"
        fi
    done < <(find "$work/root" "$work/control" -type f -print0)
done
[ -z "$(desktop-file-validate "$work"/root/usr/share/applications/pelorin.desktop)" ] ||
    fail "desktop-file-validate: $(desktop-file-validate "$work"/root/usr/share/applications/pelorin.desktop)"
appstreamcli validate-tree --no-net "$work/root" >&2 || fail "appstreamcli finds the metadata invalid"

echo "--- installed" >&2
system_files > "$work/before"
if ! "${sudo[@]}" dpkg -i "$deb" >&2; then
    fail "dpkg -i"
    "${sudo[@]}" dpkg --purge pelorin > /dev/null 2>&1 # what dpkg unpacked before it failed
    exit 1
fi
[ "$(/usr/bin/pelorin-query --version)" = "pelorin-query $version" ] || fail "/usr/bin/pelorin-query --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/pelorin --version)" = "pelorin $version" ] ||
    fail "/usr/bin/pelorin --version"
# As a menu starts it: the entry's command, %F the files, found on the system's PATH.
read -r -a command <<< "$(sed -n 's/^Exec=//p' /usr/share/applications/pelorin.desktop)"
for i in "${!command[@]}"; do
    [ "${command[$i]}" != %F ] || command[$i]=$sample
done
mkdir -p "$work/home"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen \
    PELORIN_QUIT_AFTER_LOAD=1 timeout 120 "${command[@]}" > "$work/window.log" 2>&1 ||
    { fail "the window did not start and load $sample from the desktop entry"; cat "$work/window.log" >&2; }
# What a file manager asks: the type of a .log file, and the programs for that type.
grep -qE '^[0-9]+:text/x-log:\*\.log(:|$)' /usr/share/mime/globs2 || fail "no text/x-log type for *.log"
grep -qE '^text/x-log=(.*;)?pelorin\.desktop;' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop does not offer the window for text/x-log"
dpkg-query -L pelorin | while read -r path; do [ -d "$path" ] || echo "$path"; done > "$work/installed"

echo "--- removed" >&2
# remove_and_compare HOW: removes the package with "apt-get HOW" and compares the files with
# those from before the install.
remove_and_compare() {
    "${apt[@]}" "$1" pelorin > /dev/null || fail "apt-get $1"
    while read -r path; do
        [ ! -e "$path" ] || fail "$path is left after apt-get $1"
    done < "$work/installed"
    system_files > "$work/after"
    diff -u --label before --label "after apt-get $1" "$work/before" "$work/after" >&2 ||
        fail "apt-get $1 leaves the files above changed"
}
# The package has no configuration files, so a removed one is forgotten as a purged one is.
remove_and_compare remove
dpkg-query -W -f='${db:Status-Status}' pelorin 2> /dev/null | grep -qv '^not-installed$' &&
    fail "dpkg still knows pelorin after apt-get remove"
"${sudo[@]}" dpkg -i "$deb" > /dev/null || fail "dpkg -i, the second time"
remove_and_compare purge

echo "check-package: $failures failed" >&2
[ "$failures" -eq 0 ]
