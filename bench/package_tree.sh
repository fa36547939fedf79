# Sourced by the benchmark scripts: fetches a Debian package's files into a scratch directory
# and leaves the shell in it, with $scratch set and the files under $scratch/root.
# Environment: BENCH_PACKAGE (default mediawiki), BENCH_DIR (scratch directory kept between
# runs; default a new temporary one, removed on exit).
package=${BENCH_PACKAGE:-mediawiki}
if [ -n "${BENCH_DIR:-}" ]; then
    scratch=$BENCH_DIR
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"
ls ./*.deb >/dev/null 2>&1 || apt-get download "$package" >/dev/null
[ -d root ] || dpkg-deb -x ./*.deb root
