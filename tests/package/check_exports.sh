#!/usr/bin/env bash
# Usage: check_exports.sh <include folder> <shared library> <file to link with>
# The library exports the functions of pellix.h and nothing else, and strict C99 and C++ programs
# can link to every one of them. Takes its tools from CC, CXX, NM and OBJDUMP.
set -euo pipefail

include=$1 library=$2 link_file=$3
function_count=260

declared() {
  "$CC" -E -P "-I$include" "$include/pellix/pellix.h" | grep -oP '\bPellix_\w+(?=\s*\()' | sort
}

exported() {
  if [[ $library == *.dll ]]; then
    "$OBJDUMP" -p "$library" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[.*\] //p'
  else
    "$NM" --dynamic --defined-only --just-symbols "$library"
  fi | sort
}

declared >declared.txt
exported >exported.txt
diff -u declared.txt exported.txt
if (($(wc -l <declared.txt) != function_count)); then
  echo "pellix.h declares $(wc -l <declared.txt) functions, not $function_count" >&2
  exit 1
fi

cat >every_function.c <<EOF
#include <pellix/pellix.h>
typedef void (*Function)(void);
Function functions[] = {$(sed 's/.*/(Function)&,/' declared.txt)};
int main(void) { return 0; }
EOF
flags=(-pedantic -Wall -Wextra -Werror "-I$include" -o every_function -Xlinker --fatal-warnings)
"$CC" "${flags[@]}" -std=c99 -Wstrict-prototypes every_function.c "$link_file"
"$CXX" "${flags[@]}" -std=c++11 -x c++ every_function.c -x none "$link_file"
