#!/usr/bin/env bash
# Runs the PM sample headless with a script and checks its transcript.
set -euo pipefail
program=$1
work=$2/headless_run
rm -rf "$work" && mkdir -p "$work"
cat > "$work/script" <<'SCRIPT'
# type a name, show it in a box, close the box, mark the menu item, open About, close it, exit
type Ada
screen
key Enter
screen
key Enter
menu 102
key Alt+F
screen
key Esc
key Esc
menu 103
screen
key Enter
key Alt+F4
SCRIPT
status=0
OS2PREFIX="$work/prefix" OS2DISPLAY=headless OS2INPUT="$work/script" OS2TRANSCRIPT="$work/transcript" \
  timeout 30 "$program" || status=$?
fail() { echo "FAIL: $*"; cat "$work/transcript"; exit 1; }
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q '^|.*PM Sample' "$work/transcript" || fail "no title on the screen"
grep -q '^|.*\[Ada' "$work/transcript" || fail "typed text not in the entry field"
grep -q '^message box: caption "You typed" text "Ada" style MB_OK|MB_INFORMATION$' "$work/transcript" || fail "no message box"
grep -q '^message box closed: MBID_OK$' "$work/transcript" || fail "message box not closed"
grep -q '^|.*✓ Mark' "$work/transcript" || fail "no check mark"
grep -q '^|.*A PM sample of the layer' "$work/transcript" || fail "the About dialog is not on the screen"
grep -q '^dialog 200 closed: 1$' "$work/transcript" || fail "the About dialog did not close with DID_OK"
echo "pm_sample headless run passed"
