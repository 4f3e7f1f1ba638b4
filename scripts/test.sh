#!/usr/bin/env bash
# Builds Corvane four times (a normal build in build/, one with address and
# undefined-behaviour sanitizers in build-asan/, the fuzzers with clang in build-fuzz/,
# and a packager's Release build of the programs alone in build-release/) and runs every
# test in the first two, the fuzzers' corpora in the third, and the package test on the
# Debian package of the fourth. Warnings are errors in all of them. Installs what a
# fresh Debian machine lacks first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON \
  -DCORVANE_BENCH=OFF -DCORVANE_WERROR=ON
cmake --build build-asan -j "$jobs"
# The checks against the real Wine (label "wine") run once, in the normal build: Wine's
# own programs are what they measure, and each run of them costs seconds.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 -LE wine

# The fuzzers only replay their corpora here; fuzzing for longer is done by hand
# (tests/fuzz/README.md).
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON \
  -DCORVANE_WERROR=ON
cmake --build build-fuzz -j "$jobs" --target corvane-fuzzers
ctest --test-dir build-fuzz --output-on-failure -j "$jobs" --timeout 300

# The build a packager makes: Release (-O3, where compilers warn differently), the
# programs without the tests, and from it the Debian package, unpacked and tried as a
# user would (scripts/package-test.sh).
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_WERROR=ON \
  -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF
cmake --build build-release -j "$jobs"
bash scripts/package-test.sh build-release build/bin/corvane-sample-environment
