#!/usr/bin/env bash
# End-to-end check of the Debian package on this machine, as root: installs it with apt-get,
# runs /usr/bin/qmt --version, starts the installed IDE offscreen through its desktop entry
# as root and as a new user (useradd -m), each building an example project with settings of
# its own under its ~/.config, starts it with an empty installation root and as a lone copy,
# checks that the installation stays as the package left it, then purges the package and
# checks that nothing of it remains. It removes the user, the package and its scratch folder
# whatever happens.
#
#   scripts/package-check.sh [PACKAGE.deb]     default: what scripts/package.sh made
# Environment: QV_BUILD_DIR (default build; the check's driver plugin is built there).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(realpath -m "${QV_BUILD_DIR:-build}")
name=quorvant-studio
lib=/usr/lib/$name
entry=/usr/share/applications/$name.desktop

deb=${1:-}
if [ -z "$deb" ]; then
    version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
    deb=$build/${name}_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
fi
deb=$(realpath "$deb")
[ "$(id -u)" -eq 0 ] || { echo "package-check: must run as root" >&2; exit 1; }
state() { dpkg-query -W -f '${db:Status-Status}' $name 2>/dev/null || true; }
if [ -n "$(state)" ] && [ "$(state)" != not-installed ]; then
    echo "package-check: $name is installed already; purge it first" >&2
    exit 1
fi

work=$(mktemp -d /tmp/qv-package-check.XXXXXX)
chmod 755 "$work"
user=qvcheck$$
user_made=0
installed=0
cleanup() {
    set +e
    [ $user_made -eq 1 ] && userdel -r "$user" >/dev/null 2>&1
    [ $installed -eq 1 ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $name >/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "package-check: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "package-check: ok: $*"; }
check() { # description command...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# --- The driver that works the installed IDE from inside (packaging/check/qvdrive.cpp).
cmake --build "$build" --target qvdrive >/dev/null
mkdir -p "$work/plugins/generic"
cp "$build/package-check/generic/qvdrive.so" "$work/plugins/generic/"
chmod -R a+rX "$work/plugins"

# --- Install.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt-install.log" 2>&1 \
    || { cat "$work/apt-install.log" >&2; exit 1; }
installed=1
dpkg-query -L $name >"$work/files"
for f in /usr/bin/quorvant-studio /usr/bin/qmt $lib/quorvant-studio $lib/qmt $lib/qmttags \
    $lib/zorlLaunch $lib/qmt.conf $lib/tags/php.tag $entry \
    /usr/share/icons/hicolor/48x48/apps/$name.png /usr/share/icons/hicolor/128x128/apps/$name.png \
    /usr/share/icons/hicolor/256x256/apps/$name.png \
    /usr/share/icons/hicolor/scalable/apps/$name.svg \
    /usr/share/mime/packages/$name.xml /usr/share/metainfo/example.quorvant.Studio.metainfo.xml \
    /usr/share/man/man1/quorvant-studio.1.gz /usr/share/man/man1/qmt.1.gz \
    /usr/share/doc/$name/copyright; do
    grep -qxF "$f" "$work/files" && [ -e "$f" ] || fail "installed: $f"
done
pass "the package's files are installed"
check "the project types are known to the desktop" \
    test -f /usr/share/mime/application/x-quorvant-studio-qvdb.xml
qmt_version=$(/usr/bin/qmt --version)
echo "package-check: $qmt_version"
check "qmt --version from /usr/bin" grep -q '^qmt [0-9]' <<<"$qmt_version"

# The command the desktop runs for files: the entry's Exec line with %f/%F replaced by them.
desktop_command() { # files... -> the array cmd
    local exec word
    exec=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$entry")
    cmd=()
    set -f
    for word in $exec; do
        case $word in
        %f | %F) cmd+=("$@") ;;
        %u | %U | %i | %c | %k) ;;
        *[\"\'\\]*) set +f; echo "package-check: cannot read Exec=$exec" >&2; return 1 ;;
        *) cmd+=("$word") ;;
        esac
    done
    set +f
}

# Starts the IDE through the desktop entry for one account with a clean environment, the
# driver inside. run_ide WHO HOME REPORT BUILD(0/1) PROJECT-NAME [NAME=VALUE...] [-- FILES...]
run_ide() {
    local who=$1 home=$2 report=$3 build=$4 project=$5
    shift 5
    local vars=() files=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
    [ $# -gt 0 ] && { shift; files=("$@"); }
    desktop_command "${files[@]}"
    [ -n "${run_cmd:-}" ] && cmd=("$run_cmd" "${files[@]}")
    local env_cmd=(env -i HOME="$home" USER="$who" LOGNAME="$who" LANG=C.UTF-8
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        XDG_RUNTIME_DIR="$home/.run" QT_QPA_PLATFORM=offscreen
        QT_PLUGIN_PATH="$work/plugins" QT_QPA_GENERIC_PLUGINS=qvdrive
        QV_DRIVE_OUT="$report" QV_DRIVE_BUILD="$build" QV_DRIVE_PROJECT="$project"
        "${vars[@]}")
    local status=0
    if [ "$who" = root ]; then
        mkdir -p -m 700 "$home/.run"
        timeout -k 5 180 "${env_cmd[@]}" "${cmd[@]}" >"$report.log" 2>&1 || status=$?
    else
        runuser -u "$who" -- mkdir -p -m 700 "$home/.run"
        timeout -k 5 180 runuser -u "$who" -- "${env_cmd[@]}" "${cmd[@]}" \
            >"$report.log" 2>&1 || status=$?
    fi
    if [ $status -ne 0 ] || ! grep -qx 'result: done' "$report" 2>/dev/null; then
        fail "the IDE run of $who ended with $status"
        cat "$report" "$report.log" >&2 2>/dev/null
        return 1
    fi
}

# One account's build of the example: the program is written, the Build pane says so, the
# status bar misses nothing, and the settings are the account's own under its ~/.config.
build_as() { # WHO HOME
    local who=$1 home=$2
    local project=$home/hello_console
    cp -r examples/hello_console "$project"
    rm -f "$project"/*.exe "$project"/*.qvmak "$project"/*.tags
    [ "$who" = root ] || chown -R "$who:" "$project"
    run_ide "$who" "$home" "$home/report.txt" 1 hello_console -- "$project/hello_console.qvdb" \
        || return 0
    local conf=$home/.config/$name
    echo "package-check: $who's run:"
    sed 's/^/    /' "$home/report.txt"
    check "$who: the program was built" test -x "$project/hello_console.exe"
    check "$who: the Build pane closes with Build Complete" \
        grep -qx 'Build Complete' "$home/report.txt"
    check "$who: the status bar misses nothing" \
        sh -c "! grep -q 'Not found' '$home/report.txt'"
    for f in qmtFE.ini qmtKS.ini qmtWS.ini qmt.conf; do
        check "$who: $f in ~/.config/$name" test -f "$conf/$f"
    done
    check "$who: the settings folder is the account's alone" \
        test "$(stat -c '%U %a' "$conf")" = "$who 700"
    check "$who: the tools are the installed ones" \
        grep -qx "qmtBinary=$lib/qmt" "$conf/qmtFE.ini"
    check "$who: the compiler configuration is the account's copy" \
        grep -qx "qmtConfigFile=$conf/qmt.conf" "$conf/qmtFE.ini"
    check "$who: the copy comes from the installation" grep -q "(home \"$lib\")" "$conf/qmt.conf"
    check "$who: the project is remembered" \
        grep -qx "MRUProjFile1=$project/hello_console.qvdb" "$conf/qmtFE.ini"
}

# --- Root, with a home of its own for the check.
root_home=$work/root-home
mkdir -p "$root_home"
build_as root "$root_home"

# --- A second account on the same machine.
useradd -m -s /bin/bash "$user"
user_made=1
user_home=$(getent passwd "$user" | cut -d: -f6)
build_as "$user" "$user_home"
check "the accounts do not see each other's settings" \
    sh -c "! grep -rq '$root_home' '$user_home/.config/$name' &&
           ! grep -rq '$user_home' '$root_home/.config/$name'"

# --- An empty installation root finds the tools beside the IDE and keeps the settings.
empty=$work/empty-root
mkdir -p "$empty" "$work/empty-home"
cp -r examples/hello_console "$work/empty-home/"
rm -f "$work/empty-home/hello_console"/*.exe
run_ide root "$work/empty-home" "$work/empty.txt" 1 hello_console QUORVANT_ROOT="$empty" \
    -- "$work/empty-home/hello_console/hello_console.qvdb" && {
    check "empty root: the example builds" grep -qx 'Build Complete' "$work/empty.txt"
    check "empty root: the status bar misses nothing" \
        sh -c "! grep -q 'Not found' '$work/empty.txt'"
    check "empty root: the settings are kept in it" \
        grep -qx "qmttagsBinary=$lib/qmttags" "$empty/qmtFE.ini"
    check "empty root: nothing in ~/.config" test ! -e "$work/empty-home/.config/$name"
}

# --- A lone copy of the IDE says in the status bar what it could not find.
mkdir -p "$work/alone" "$work/alone-home"
cp $lib/quorvant-studio "$work/alone/"
run_cmd=$work/alone/quorvant-studio run_ide root "$work/alone-home" "$work/alone.txt" 0 "" && {
    sed 's/^/    /' "$work/alone.txt"
    check "a lone copy names what is missing" \
        grep -qx "status: Not found: qmt, qmttags, qmt.conf, extension tags" "$work/alone.txt"
}

# --- The installation is as the package left it: no file changed, none added.
check "no installed file changed" test -z "$(dpkg --verify $name)"
find $lib | sort >"$work/on-disk"
grep "^$lib" "$work/files" | sort >"$work/packaged"
check "nothing added under $lib" diff "$work/packaged" "$work/on-disk"

# --- Purge: nothing of the package remains.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $name >"$work/apt-purge.log" 2>&1 \
    || { cat "$work/apt-purge.log" >&2; fail "apt-get purge"; }
installed=0
check "the package is gone" test "$(state)" = not-installed -o -z "$(state)"
left=()
while IFS= read -r f; do
    [ -d "$f" ] && [ ! -L "$f" ] && continue # shared folders stay with their other packages
    [ -e "$f" ] || [ -L "$f" ] && left+=("$f")
done <"$work/files"
for d in $lib /usr/share/doc/$name /usr/share/mime/application/x-quorvant-studio-qvdb.xml; do
    [ -e "$d" ] && left+=("$d")
done
check "nothing of the package remains${left:+ (left: ${left[*]})}" test ${#left[@]} -eq 0

if [ $failures -gt 0 ]; then
    echo "package-check: $failures check(s) failed" >&2
    exit 1
fi
echo "package-check: all checks passed"
