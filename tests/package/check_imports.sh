#!/usr/bin/env bash
# Usage: check_imports.sh <DLL...>
# Each DLL imports only from DLLs that come with Windows. Takes its tool from OBJDUMP.
set -euo pipefail

system_dlls='(advapi32|kernel32|msvcrt|ole32|user32|winmm|ws2_32)\.dll'

for dll; do
  imports=$("$OBJDUMP" -p "$dll" | grep -oP 'DLL Name: \K.*')
  if grep -vixE "$system_dlls" <<<"$imports"; then
    echo "$dll imports the above, which Windows is not known to have" >&2
    exit 1
  fi
done
