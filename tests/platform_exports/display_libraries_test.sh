#!/usr/bin/env bash
# The display libraries (ncurses, cairo, fontconfig, Xlib) are loaded only by the display that
# draws with them: libos2 names none of them as needed, a tool and a headless install map none,
# the pixel display maps cairo, and a display whose library cannot be loaded says which and ends
# with exit code 87. Arguments: libos2, mira-archive, the installer stub, the sample folder.
set -euo pipefail
library=$1
tool=$2
stub=$3
sample=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
display_libraries='lib(ncursesw|tinfo|cairo|fontconfig|X11)\.so'
status=0
fail() { echo "FAILED: $*"; status=1; }

needed=$(readelf -d "$library" | grep NEEDED || true)
! grep -Eq "$display_libraries" <<<"$needed" || fail "libos2 needs a display library when it loads:"$'\n'"$needed"

"$tool" create -q --sfx "$stub" -o "$work/INSTALL.EXE" -C "$sample" .
printf 'key Enter\n' >"$work/enter.script"

# loaded NAME COMMAND...: the libraries the dynamic linker loaded for the command (which must
# end with exit code 0), one per line.
loaded() {
  local name=$1 code=0; shift
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/$name.ld" "$@" >"$work/$name.out" 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "$name ended with exit code $code: $(cat "$work/$name.out")"
  cat "$work/$name.ld".* | sed -nE 's/.*file=([^ ]+) +\[[0-9]+\]; +(needed|dynamically loaded) by.*/\1/p' | sort -u
}

# install DISPLAY: the installer run in a fresh machine on that display, pressing Enter.
install() {
  rm -rf "$work/prefix"
  env OS2PREFIX="$work/prefix" OS2DISPLAY="$1" OS2INPUT="$work/enter.script" OS2TRANSCRIPT="$work/transcript.txt" "$work/INSTALL.EXE"
}

# What, run how, loads which display libraries (an extended regular expression, or "none").
while read -r name expected command; do
  got=$(loaded "$name" $command | grep -E "$display_libraries" || true)
  if [ "$expected" = none ]; then
    [ -z "$got" ] || fail "$name loaded display libraries:"$'\n'"$got"
  else
    grep -Eq "$expected" <<<"$got" || fail "$name did not load $expected (it loaded: ${got:-none})"
  fi
done <<TABLE
version          none               $tool --version
test             none               $tool test $work/INSTALL.EXE
headless-install none               install headless
pixels-install   libcairo\.so\.2    install pixels
TABLE

# A display whose library cannot be loaded (a file of that name that is no library stands
# first on the search path) says so and ends with 87, before it shows anything. cairo needs
# libX11 itself, so without it the pixel device is what cannot show the window.
while read -r display soname; do
  rm -rf "$work/broken" && mkdir "$work/broken" && : >"$work/broken/$soname"
  code=0
  LD_LIBRARY_PATH="$work/broken" DISPLAY=:0 install "$display" >"$work/out" 2>&1 || code=$?
  [ "$code" -eq 87 ] || fail "$display without $soname: exit code $code, not 87: $(cat "$work/out")"
  grep -Eq "cannot show the window: lib[^ ]+ cannot be loaded \(.*$soname" "$work/out" ||
    fail "$display without $soname does not say why: $(cat "$work/out")"
done <<TABLE
pixels libcairo.so.2
x11    libX11.so.6
TABLE

[ "$status" -ne 0 ] || echo "display libraries are loaded by the displays that draw with them, and only by them"
exit $status
