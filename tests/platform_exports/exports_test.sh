#!/usr/bin/env bash
# libos2 exports exactly what its public headers declare with OS2EMU_API: the OS/2 API and the
# documented os2emu helpers. Fails on any other exported symbol (an internal of the layer, the
# standard library's template code), on a declared call that the library does not export, and
# on a call declared in those headers without OS2EMU_API (os2main.h declares the program's own
# main, which no library exports). Arguments: the library, the folder of the public headers.
set -euo pipefail
library=$1
headers=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A declaration's name is the word before its parameter list.
grep -h '^OS2EMU_API' "$headers"/*.h | sed -E 's/\(.*//; s/.*[ *&]//' | sort -u >"$work/declared"
# An exported symbol's name is its demangled name without parameters or ABI tags; a qualified
# name (pm::Find, std::...) keeps its qualification and so matches no declaration.
nm -D --defined-only "$library" | awk '{ print $NF }' | c++filt |
  sed -E 's/\[abi:[A-Za-z0-9_]+\]//g; s/\(.*//' | sort -u >"$work/exported"

status=0
unmarked=$(grep -nE '^[A-Za-z_][A-Za-z0-9_:<>*& ]*[ *&][A-Za-z_][A-Za-z0-9_]*\(' "$headers"/*.h |
  grep -vE '^[^:]*/os2main\.h:|^[^:]*:[0-9]+:(OS2EMU_API|typedef|static_assert|struct|enum|constexpr) ' || true)
if [ -n "$unmarked" ]; then
  echo "declared in $headers without OS2EMU_API, so hidden in libos2:"
  sed 's/^/  /' <<<"$unmarked"
  status=1
fi
extra=$(comm -13 "$work/declared" "$work/exported")
missing=$(comm -23 "$work/declared" "$work/exported")
if [ -n "$extra" ]; then
  echo "exported, but not declared with OS2EMU_API in $headers:"
  sed 's/^/  /' <<<"$extra"
  status=1
fi
if [ -n "$missing" ]; then
  echo "declared with OS2EMU_API, but not exported (does its definition see the declaration?):"
  sed 's/^/  /' <<<"$missing"
  status=1
fi
[ "$status" -ne 0 ] || echo "libos2 exports the $(wc -l <"$work/declared") calls its headers declare, and nothing else"
exit $status
