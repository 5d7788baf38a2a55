#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Both trees treat every warning as an error.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLIN_WERROR=ON
cmake --build build -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"
# The whole suite again, windows included, under AddressSanitizer and UBSan:
# a use-after-free, a leak or undefined behaviour fails the test that met it.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLIN_SANITIZE=ON -DQUILLIN_WERROR=ON
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
# The fuzz targets live in a tree of their own, built with clang and the sanitizers.
cmake -S . -B build-fuzz -G Ninja -DQUILLIN_BUILD_FUZZ=ON -DQUILLIN_BUILD_GUI=OFF -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$(nproc)"
ctest --test-dir build-fuzz --output-on-failure
