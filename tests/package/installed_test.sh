#!/usr/bin/env bash
# The commands of an installed tree as a user runs them, its bin/ first on
# PATH and no library path set: `dizez` is found through PATH, runs a
# script with a box and a log, reads the log back, runs the installed demo;
# the manual pages are found through MANPATH and render without a warning;
# the installed completion scripts load and complete; examples/embed builds
# against the installed CMake package and through pkg-config.
# Usage: installed_test.sh ROOT SOURCE_DIR BUILD_DIR   (ROOT: the tree's prefix)
set -euo pipefail
root=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH=$root/bin:$PATH
unset LD_LIBRARY_PATH DIZEZ_FACE DISPLAY WAYLAND_DISPLAY
fail() {
  echo "installed_test: $root: $*" >&2
  exit 1
}
expect() {  # expect WHAT FILE TEXT
  grep -qF -- "$3" "$2" || { cat "$2" >&2; fail "$1: no '$3'"; }
}

[ "$(command -v dizez)" = "$root/bin/dizez" ] || fail "PATH finds $(command -v dizez)"

# A script with a box, a handler and a log entry, and the log read back.
cd "$work"
cat > app.lua <<'LUA'
local err = AddControl("DIzez", "Err")
err.ErrorLogName = "app.log"
err.LogEnabled = true
err.ErrorBoxTitle = "Orders"
function Err_ErrorTrap(e) print("trap", e.ErrorNumber, e.ErrorLevel) end
err.ErrorLevelOVD = 30
err.ErrorMessageVB = "Order record is locked by another user."
err.ErrorNumber = 1042
print("result", err.ErrorResult)
LUA
dizez run --answers retry app.lua > run.out 2> run.err || { cat run.err >&2; fail "dizez run failed"; }
expect "run" run.out $'trap\t1042\t30'
expect "run" run.out $'result\t24'
expect "the box" run.err 'message box "Orders"'
dizez log show app.log > show.out || fail "log show failed"
expect "log show" show.out "Order record is locked by another user."
dizez log show --format json app.log > show.json || fail "log show --format json failed"
expect "log show json" show.json '"number":1042'
dizez log report app.log -o report.html > /dev/null || fail "log report failed"
expect "log report" report.html "<html"

# The installed demo, in a copy of its own.
cp -r "$root/share/doc/dizez/examples/orders" demo
(cd demo && dizez run --form orders.frm --answers retry,ok,yes,retry,retry,ignore,ok,retry,ok \
  orders.lua) > demo.out 2>&1 || { cat demo.out >&2; fail "the demo failed"; }
expect "the demo" demo/orders.log "The User Chose: RETRY"

# The manual pages, through MANPATH.
for page in dizez dizez-control; do
  found=$(MANPATH=$root/share/man man -w "$page") || fail "man -w $page found nothing"
  case $found in "$root"/*) ;; *) fail "man -w $page found $found" ;; esac
  warnings=$(MANPATH=$root/share/man MANWIDTH=80 man --warnings "$page" 2>&1 > "$page.txt")
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
expect "man dizez" dizez.txt "dizez run"
expect "man dizez-control" dizez-control.txt "ErrorBoxTitle"

# The installed completion scripts, against the installed tool.
bash "$source_dir/tests/package/completion_test.sh" dizez "$source_dir" "$root/share" ||
  fail "the installed completion"

# The embedding example against the installed tree, both ways.
"$source_dir/scripts/check-embed" "$build" "$root" || fail "examples/embed"
echo "installed_test: $root: run, log, demo, man, completion and embedding as installed"
