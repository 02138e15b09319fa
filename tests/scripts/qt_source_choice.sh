#!/usr/bin/env bash
# Which qt6-base source scripts/build-qt68-mingw.sh builds: the newest Qt 6.8.x release in
# dpkg's order among what apt offers, and the unpacked source refused unless it is that Qt.
# Runs the script's own functions on made-up `apt-cache showsrc` answers and source folders;
# needs bash and dpkg, nothing from the network.
#   qt_source_choice.sh [REPO]
set -uo pipefail
repo=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
# shellcheck source=../../scripts/build-qt68-mingw.sh
source "$repo/scripts/build-qt68-mingw.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A showsrc answer: one paragraph of qt6-base for each version given.
showsrc() {
    local version
    for version in "$@"; do
        printf 'Package: qt6-base\nBinary: libqt6core6t64, qt6-base-dev\nVersion: %s\n' "$version"
        printf 'Maintainer: Debian Qt/KDE Maintainers\nDirectory: pool/main/q/qt6-base\n\n'
    done
}

# what is offered | the version to take, or "refused"
choices=(
    "6.8.2+dfsg-9 6.8.2+dfsg-9+deb13u2 6.8.2+dfsg-9+deb13u1|6.8.2+dfsg-9+deb13u2"
    # dpkg's order, not the text's: revision 10 is newer than 9+deb13u2, 6.8.10 than 6.8.9
    "6.8.2+dfsg-9+deb13u2 6.8.2+dfsg-10|6.8.2+dfsg-10"
    "6.8.9+dfsg-1 6.8.10+dfsg-1|6.8.10+dfsg-1"
    # a newer Qt than 6.8 on offer beside 6.8: the 6.8 one
    "6.9.1+dfsg-1 6.8.3+dfsg-2|6.8.3+dfsg-2"
    "1:6.8.4-1 6.8.3+dfsg-2|1:6.8.4-1"
    # a pre-release of 6.8 is no release
    "6.8.4~rc1+dfsg-1 6.8.3+dfsg-2|6.8.3+dfsg-2"
    # nothing of 6.8, or nothing at all: refused
    "6.4.2+dfsg-21 6.9.0+dfsg-1|refused"
    "6.80.1-1 16.8.1-1 6.8-1|refused"
    "|refused"
)
for row in "${choices[@]}"; do
    offered=${row%%|*} wanted=${row#*|}
    # shellcheck disable=SC2086
    got=$(showsrc $offered | newest_qt68_source 2>"$scratch/said") || got=refused
    [ "$got" = "$wanted" ] || fail "offered [$offered]: took $got, not $wanted"
    if [ "$got" = refused ] && ! grep -q "No Qt 6.8.x source" "$scratch/said"; then
        fail "offered [$offered]: refused without saying why"
    fi
done

# Another source package's paragraph (one that builds a binary of a like name) is not taken.
got=$( { printf 'Package: qt6-base-extras\nVersion: 6.8.5-1\n\n'; showsrc 6.8.2+dfsg-9; } \
       | newest_qt68_source) || got=refused
[ "$got" = 6.8.2+dfsg-9 ] || fail "another package's version taken: $got"

# The unpacked source against the version asked for: the folder's own version file decides.
source_of() {
    mkdir -p "$scratch/$1"
    printf 'set(QT_REPO_MODULE_VERSION "%s")\nset(QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT "")\n' \
        "$1" >"$scratch/$1/.cmake.conf"
}
source_of 6.8.2; source_of 6.9.0
mkdir -p "$scratch/none"
# folder | Debian version | Qt version printed, or "refused"
sources=(
    "6.8.2|6.8.2+dfsg-9+deb13u2|6.8.2"
    "6.8.2|6.8.3+dfsg-1|refused"
    "6.9.0|6.9.0+dfsg-1|refused"
    "6.9.0|6.8.2+dfsg-9|refused"
    "none|6.8.2+dfsg-9|refused"
)
for row in "${sources[@]}"; do
    IFS='|' read -r folder version wanted <<<"$row"
    got=$(check_qt68_source "$scratch/$folder" "$version" 2>/dev/null) || got=refused
    [ "$got" = "$wanted" ] || fail "source $folder as qt6-base $version: $got, not $wanted"
done

[ "$failures" = 0 ] && echo "passed" || exit 1
