# The start every end-to-end script shares, sourced first: its arguments (the program, and the
# screenshot grabber and the folder its pictures go into, for the scripts that save some), the
# helpers (xvfb.bash, wm.bash, pictures.bash) and the fixture folder: drive C (empty) and the
# folder the screens are read into (E2E_FBDIR). The folder goes, with the window
# manager and the X server, when the test ends; at_exit adds what else a test must end then.
# A script that needs another screen sets E2E_SCREEN_W and E2E_SCREEN_H before it sources this.
set -u
# shellcheck disable=SC2034 # read by the script that sources this
program=$1 screenshot=${2:-} shots=${3:-}
here=$(dirname "${BASH_SOURCE[0]}")
. "$here/xvfb.bash"
. "$here/wm.bash"
. "$here/pictures.bash"

fixture=$(mktemp -d) || exit 1
# shellcheck disable=SC2016,SC2089 # the actions are run, and the fixture named, at the end
exit_actions='stop_wm; stop_xvfb; rm -rf "$fixture"'
# shellcheck disable=SC2090
trap 'eval "$exit_actions"' EXIT
mkdir -p "$fixture/c" "$fixture/fb"
export E2E_FBDIR="$fixture/fb"

# at_exit COMMANDS: run before the fixture's own end when the test ends, however it does.
at_exit() {
    exit_actions="$1; $exit_actions"
}
