#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build (its tests run again
# with the software device forced to one thread and to two), a build under
# AddressSanitizer + UndefinedBehaviorSanitizer, the software device's tests
# under ThreadSanitizer, and the fuzz targets: every corpus replayed, then a
# short fuzzing run of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

echo "== normal build =="
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR4_WERROR=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# By default a device draws small frames on one thread and large ones on two;
# forced either way, every picture must stay the same. (The desktop package
# tests draw nothing and install a package: they run once, above.)
for threads in 1 2; do
  echo "== normal build, the software device on $threads thread(s) (TR4_THREADS=$threads) =="
  TR4_THREADS=$threads ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -E '^desktop_'
done

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DTR4_WERROR=ON -DTR4_SANITIZE=ON
# Damaged levels may ask for arrays larger than the sanitizer allows: such an
# allocation fails (std::bad_alloc) instead of aborting the test.
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: the software device drawing on several threads =="
# Only the platform tests are built: the raster threads and their band
# workers live there, and the thread tests draw every scene on two threads
# and on four. Heap tuning is left out: it checks
# malloc's own memory, which ThreadSanitizer replaces.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR4_WERROR=ON \
  -DTR4_SANITIZE_THREAD=ON >/dev/null
cmake --build "$root/build-tsan" --target tests_platform
# A thread that never wakes would hang the run: it fails after 20 minutes
# instead (the tests take well under a minute).
TSAN_OPTIONS=halt_on_error=1 timeout 1200 "$root/build-tsan/tests/tests_platform" \
  --gtest_filter='-HeapTuning.*' --gtest_brief=1

echo "== fuzz targets: corpora replayed, then a short run each =="
"$root/scripts/build.sh" build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTR4_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir "$root/build-fuzz" --output-on-failure -j "$jobs" --no-tests=ignore
