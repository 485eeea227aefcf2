#!/usr/bin/env bash
# Takes the README's pictures of the real program on a virtual X display:
#   OUTDIR/splash.png              the splash screen, about 1 s after start
#   OUTDIR/main-window.png         the main window on the demo directory
#   OUTDIR/reset-confirmation.png  the question before a reset of LockedLucy
#
# Usage: scripts/screenshots.sh BUILD_BINARY OUTDIR
#
# The program runs with its own fresh settings (a clear demo password, so a
# reset can be confirmed); the operator's real settings are not touched.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_BINARY OUTDIR" >&2
    exit 2
fi
binary=$(realpath "$1")
outdir=$2
mkdir -p "$outdir"
outdir=$(realpath "$outdir")

# --- Tools: installed only where missing. ---
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=""
command -v Xvfb >/dev/null || missing="$missing xvfb"
command -v xdotool >/dev/null || missing="$missing xdotool"
command -v import >/dev/null || missing="$missing imagemagick"
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
settings_backup=""
made_config=""
account_config=""
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    if [ -n "$settings_backup" ]; then
        # Put the operator's own settings back exactly as they were.
        if [ -f "$settings_backup" ]; then
            cp -p "$settings_backup" "$account_config/ZELVANE.INI"
        else
            rm -f "$account_config/ZELVANE.INI"
        fi
    fi
    # A settings folder made only to mount over is removed again.
    if [ -n "$made_config" ]; then rmdir "$account_config" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- A free display. ---
display=99
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

# --- Fresh settings. ---
# The program keeps its settings under the home folder that the account
# database names, so a temporary HOME alone does not isolate them: where the
# system allows it, a private mount puts a fresh folder in their place;
# otherwise the account's file is set aside and put back at the end.
mkdir -p "$work/home" "$work/config"
cat >"$work/config/ZELVANE.INI" <<'INI'
[Initialization]
RandomPassword=0
Password=Welcome1
ResetIntruderLockout=1
ResetIntruderLockoutONLY=0
INI
account_home=$(getent passwd "$(id -u)" | cut -d: -f6)
account_config="$account_home/.config/zelvane"

run_program() {
    if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
        if [ ! -d "$account_config" ]; then
            mkdir -p "$account_config"
            made_config=yes
        fi
        # shellcheck disable=SC2016 # expanded by the inner shell
        HOME="$work/home" unshare --mount sh -c \
            'mount --bind "$1" "$2" && exec "$3"' sh "$work/config" "$account_config" "$binary" \
            >"$work/program.log" 2>&1 &
    else
        mkdir -p "$account_config"
        settings_backup="$work/settings.backup"
        if [ -f "$account_config/ZELVANE.INI" ]; then
            cp -p "$account_config/ZELVANE.INI" "$settings_backup"
        else
            settings_backup="$work/no-settings"
        fi
        cp "$work/config/ZELVANE.INI" "$account_config/ZELVANE.INI"
        HOME="$work/home" "$binary" >"$work/program.log" 2>&1 &
    fi
    program_pid=$!
}

# Waits up to 20 s for a visible window with this exact title.
wait_for() {
    local title=$1
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name "^${1}\$" >/dev/null 2>&1 && return 0
        if ! kill -0 "$program_pid" 2>/dev/null; then
            echo "the program ended early:" >&2
            cat "$work/program.log" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "no window titled \"$title\" came up" >&2
    return 1
}

# Crops the root window to the named window, found by its exact title.
shoot() {
    local title=$1 file=$2 id geometry
    id=$(xdotool search --onlyvisible --name "^${title}\$" | head -n 1)
    if [ -z "$id" ]; then
        echo "no visible window titled \"$title\"" >&2
        return 1
    fi
    eval "$(xdotool getwindowgeometry --shell "$id")"
    geometry="${WIDTH}x${HEIGHT}+${X}+${Y}"
    import -window root -crop "$geometry" +repage "$file"
    echo "$file: $title at $geometry"
}

export QT_QPA_PLATFORM=xcb
run_program

wait_for "SplashScreen"
sleep 1
shoot "SplashScreen" "$outdir/splash.png"

# The main window comes up once the splash screen has closed itself.
main_title="Zelvane                                   "
wait_for "$main_title"
sleep 1
shoot "$main_title" "$outdir/main-window.png"

# Select LockedLucy (the ninth entry of Sales.Corp) and open it, as a
# double-click would: the list has the focus, Enter activates the entry.
main_id=$(xdotool search --onlyvisible --name "^${main_title}\$" | head -n 1)
xdotool windowfocus --sync "$main_id"
xdotool key Home
for _ in $(seq 8); do xdotool key Down; done
sleep 0.3
xdotool key Return
wait_for "Warning"
sleep 0.5
shoot "Warning" "$outdir/reset-confirmation.png"

# Cancel the reset, so nothing is sent.
xdotool key Escape
sleep 0.5
