#!/usr/bin/env bash
# The system's code and the tools reach the layer only through its public headers
# (platform/include, found by name: "os2.h"): no file outside platform/ includes one of the
# layer's own headers. The code page converter (platform/codepage) is a library of its own.
# Argument: the source tree.
set -euo pipefail
cd "$1"
found=$(grep -rnE '#include "platform/' archive frontend resources unpack tools bench 2>/dev/null |
  grep -vE '#include "platform/codepage/' || true)
if [ -n "$found" ]; then
  echo "the layer's internals included from outside it (include the public header by name instead):"
  echo "$found"
  exit 1
fi
echo "outside platform/, only the layer's public headers are included"
