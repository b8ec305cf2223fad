#!/usr/bin/env bash
# Usage: run.sh <build folder of the fuzz preset> <seconds>
# Runs all fuzzers at once, each in a network namespace of its own: a fuzzed answer can name any
# port. Corpus, log and findings stay in <build folder>/fuzzing/<target>, and the next run goes on
# from that corpus. Once a finding is mended, keep it in fuzz/findings/<target>/ or as a seed.
set -euo pipefail
netns=$(realpath "$(dirname "$0")/../cmake/netns.sh")
build=$(realpath "$1")
# With this many edges, the entropic schedule and naming new functions cost more than the targets.
options=(-max_total_time="$2" -max_len=4096 -len_control=10 -timeout=25 -close_fd_mask=1
  -entropic=0 -print_funcs=0)
# A growing pool looks like a leak and starts a slow search. Leaks are still reported at the end.
options+=(-detect_leaks=0)
# Fresh pages are dear, and this quarantine still outlasts an input.
export ASAN_OPTIONS=quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1
ASAN_OPTIONS+=:malloc_context_size=12
export UBSAN_OPTIONS=print_stacktrace=1

# fuzz <target>
fuzz() {
  local work=$build/fuzzing/$1
  rm -rf "$work/tmp"
  mkdir -p "$work"/{corpus,findings,tmp}
  "$build/bin/replay_$1" --write-seeds "$work/corpus"
  if TMPDIR=$work/tmp "$netns" "$build/bin/fuzz_$1" "${options[@]}" \
    -artifact_prefix="$work/findings/" "$work/corpus" &>"$work/log"; then
    awk -v target="$1" '$2 == "DONE" {
      print target ": no finding in " substr($1, 2) " executions, " $4 " edges reached"
    }' "$work/log"
  else
    tail -n 60 "$work/log"
    echo "$1: FAILED; see $work/log"
    return 1
  fi
}

fuzzers=()
for program in "$build"/bin/fuzz_*; do
  fuzz "${program##*/fuzz_}" &
  fuzzers+=($!)
done
status=0
for fuzzer in "${fuzzers[@]}"; do wait "$fuzzer" || status=1; done
exit $status
