#!/usr/bin/env bash
# On a Debian machine with a desktop: installs what is missing, builds the
# editor into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target quillin-mp3
exec build/app/quillin-mp3 "$@"
