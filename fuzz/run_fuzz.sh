#!/usr/bin/env bash
# Runs a fuzz target for a while over a scratch copy of the seed corpus.
#   run_fuzz.sh FUZZER CORPUS_DIR ARTIFACT_DIR SECONDS
# Fails when the fuzzer reports anything or leaves a file in its temporary
# folder. The repository's corpus is only read.
set -euo pipefail
fuzzer=$1 corpus=$2 artifacts=$3 seconds=$4
name=$(basename -- "$fuzzer")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/$name-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$scratch/tmp" "$artifacts"
cp -- "$corpus"/* "$scratch/corpus/"

# Inputs stay small, so a reader whose memory follows the file needs little;
# one that trusts a size field from the file asks for far more and is caught.
status=0
TMPDIR="$scratch/tmp" "$fuzzer" "$scratch/corpus" \
  -max_total_time="$seconds" -max_len=16384 -timeout=25 \
  -rss_limit_mb=2048 -malloc_limit_mb=64 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 || status=$?

if [ "$status" -ne 0 ]; then
  echo "$name: the fuzzer failed (exit $status); the input is in $artifacts" >&2
  exit 1
fi
left=$(find "$scratch/tmp" -mindepth 1 | head -5)
if [ -n "$left" ]; then
  echo "$name: files left in the temporary folder:" >&2
  echo "$left" >&2
  exit 1
fi
echo "$name: no fault found in ${seconds} s"
