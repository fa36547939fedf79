#!/usr/bin/env bash
# The tag warnings on unmodified real code: WordPress and MediaWiki from Debian, with the
# library packages they load their classes from (php-getid3; mediawiki-classes), fetched with
# apt-get download into a scratch directory (BENCH_DIR keeps it). Each code base is tagged as
# a project, each library as a store of its own (as a vendor store would be), and every file
# of the code base is checked with them and the extension tags.
# Usage: bench/tag_warnings.sh [build-dir] [--list]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
list=${2:-}
qmttags="$build/bin/qmttags"
check="$build/bench/tag_warnings_check"
ext="$build/bin/tags/php.tag"
for tool in "$qmttags" "$check" "$ext"; do
    [ -e "$tool" ] || { echo "build $(basename "$tool") first ($tool)" >&2; exit 2; }
done
if [ -n "${BENCH_DIR:-}" ]; then
    scratch=$BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"
for pkg in wordpress mediawiki php-getid3 mediawiki-classes; do
    ls "$pkg"_*.deb >/dev/null 2>&1 || apt-get download "$pkg" >/dev/null 2>&1
    [ -d "$pkg" ] || dpkg-deb -x "$pkg"_*.deb "$pkg"
done
# Tags a tree of PHP files (regular files only: links into other packages lead nowhere) as a
# project named $1 rooted at $2; leaves $1.files and $1.tags.
tag_tree() {
    (cd "$2" && find . -name '*.php' -type f | sed 's|^\./||' | sort) > "$1.files"
    {
        printf '[base]\nprojectName=%s\nprojectDirectory=%s\n[files]\n' "$1" "$2"
        sed 's/$/=0/' "$1.files"
    } > "$1.qvmak"
    "$qmttags" -p --limit-defs 3 -m "$1.qvmak" > "$1.tags" 2>/dev/null || true
}
run() { # name, source dir, library name, library dir
    tag_tree "$1" "$2"
    tag_tree "$3" "$4"
    echo "== $1"
    "$check" "$1.tags" "$ext" "$2" "$1.files" "$3.tags=$4" $list
}
run wordpress "$(realpath wordpress/usr/share/wordpress)" \
    getid3 "$(realpath php-getid3/usr/share/php/getid3)"
run mediawiki "$(realpath mediawiki/usr/share/mediawiki)" \
    mwclasses "$(realpath mediawiki-classes/usr/share/mediawiki/includes/libs)"
