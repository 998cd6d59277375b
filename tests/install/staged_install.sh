#!/usr/bin/env bash
# Installs the build into a staging folder and starts the installed program from there: it must
# find its engine module by the installed layout, and the desktop entry must be valid.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

cmake --install "$build" --prefix "$stage" >/dev/null
program=$stage/bin/TessalyApp
[ -x "$program" ] || { echo "no installed program"; exit 1; }
ls "$stage"/lib*/tessalyapp/TessalyWebView.so >/dev/null 2>&1 || ls "$stage"/lib/*/tessalyapp/TessalyWebView.so >/dev/null
# The list of libraries the module loader opens first lies beside the module.
ls "$stage"/lib*/tessalyapp/TessalyWebView.preload >/dev/null 2>&1 || ls "$stage"/lib/*/tessalyapp/TessalyWebView.preload >/dev/null
entry=$(ls "$stage"/share/applications/*.desktop)
desktop-file-validate "$entry"
app_id=$(basename "$entry" .desktop)
for size in 16 32 48 128 256; do
  [ -s "$stage/share/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || { echo "icon $size missing"; exit 1; }
done

# Run the installed copy on a virtual display, with a scratch home, until its page navigation starts.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
log=$work/log
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" 2>"$1" & pid=$!
  for _ in $(seq 1 150); do
    grep -q "Web Page Opened Successfully" "$1" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name "^TessalyApp with " >/dev/null || echo "no window" >>"$1"
  kill $pid; wait $pid 2>/dev/null || true' "$program" "$log"
cat "$log" >&2
grep -q "Web Page Opened Successfully" "$log" || { echo "the installed program did not open its page"; exit 1; }
if grep -q "Couldn't find\|no window" "$log"; then exit 1; fi
echo "installed program ran from $stage"
