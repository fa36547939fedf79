#!/usr/bin/env bash
# Builds the Debian package quorvant-studio_<version>_<arch>.deb from the release build in
# build/ (or $QV_BUILD_DIR; configured and built first when missing), then checks it with
# lintian. Prints the package's path last. Needs root or sudo only to install the packaging
# tools (debhelper, dpkg-dev, lintian, librsvg2-bin) when they are missing.
#
#   scripts/package.sh            the package lands in the build folder
# Environment: QV_BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(realpath -m "${QV_BUILD_DIR:-build}")
stage=$build/package
name=quorvant-studio

# --- Tools: Debian packages only.
tools=(debhelper dpkg-dev lintian librsvg2-bin)
missing=()
for p in "${tools[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "package: installing ${missing[*]}"
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- The programs: reuse the release build; build only what the package holds.
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
project_version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
case $version in
"$project_version" | "$project_version"[~+-]*) ;;
*) echo "package: changelog version $version is not of $project_version" >&2; exit 1 ;;
esac
DEBIAN_FRONTEND=noninteractive ./scripts/deps.sh
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
if grep -q '^QV_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
    echo "package: $build is a sanitizer build; use the release build" >&2
    exit 1
fi
cmake --build "$build" --target quorvant-studio qmt qmttags zorlLaunch exttags

# --- The package tree, laid out by the install rules, then finished by debhelper.
rm -rf "$stage"
mkdir -p "$stage/debian"
cp packaging/debian/control packaging/debian/changelog packaging/debian/copyright \
    "$stage/debian/"
tree=$stage/debian/$name
DESTDIR=$tree cmake --install "$build" --prefix /usr >"$stage/install.log"
for size in 16 32 48 64 128 256; do
    icons=$tree/usr/share/icons/hicolor/${size}x${size}/apps
    mkdir -p "$icons"
    rsvg-convert -w $size -h $size packaging/$name.svg -o "$icons/$name.png"
done
cd "$stage"
dh_installdocs -p$name
dh_installchangelogs -p$name
dh_link -p$name
dh_strip -p$name --no-automatic-dbgsym
dh_compress -p$name
dh_fixperms -p$name
dh_installdeb -p$name
dh_shlibdeps -p$name
dh_gencontrol -p$name
dh_md5sums -p$name
dh_builddeb -p$name --destdir="$build"
cd "$src"

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$build/${name}_${version}_${arch}.deb
[ -f "$deb" ] || { echo "package: $deb was not made" >&2; exit 1; }
echo "package: Depends: $(dpkg-deb -f "$deb" Depends)"

# --- lintian: errors fail; the warnings it may print are explained in README.md (Install).
lintian_args=(--fail-on error --display-level '>=warning')
[ "$(id -u)" -eq 0 ] && lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb"
echo "package: lintian found no errors"
echo "$deb"
