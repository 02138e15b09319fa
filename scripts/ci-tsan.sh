#!/usr/bin/env bash
# CI stage after the sanitizer stage: the core tests and the window tests that drive the worker
# threads («В базу», «Объединить базы», the base reload) built with ThreadSanitizer (the "tsan"
# preset, in a build folder of its own) and run. Only the tests labelled tsan in
# tests/CMakeLists.txt are built and run. Exits non-zero on a failing test or any TSan report.
#
#   TSAN_BUILD_DIR   build folder of the ThreadSanitizer build (default build-tsan)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# g++'s ThreadSanitizer runtime is libtsan2.
install_missing_packages "${TARNBOOK_PACKAGES[@]}" libtsan2

TSAN_BUILD_DIR="${TSAN_BUILD_DIR:-$REPO_DIR/build-tsan}"
JOBS="$(nproc)"

stage_start=$SECONDS
note() { echo "== [$((SECONDS - stage_start))s] $*"; }

# Any report ends the test with status 66.
#  - ignore_noninstrumented_modules: Debian's Qt, GLib and C library are built without TSan.
#    Their own loads and stores are unseen anyway, and so are the locks they take inside (Qt's
#    futex-based QMutex, GLib's and glibc's internal locks); only the copies, allocations and
#    pthread calls they make through TSan's interceptors would be seen, and without the locks
#    around them they look like races between Qt's own threads (QtTest's watchdog, the thread
#    pool of Qt's image and raster code, glibc's time zone cache). Those calls are still seen
#    as synchronisation but not as accesses. Every access of Tarnbook's code (and of the Qt
#    and standard library templates compiled into it) is still checked: nothing of it is
#    suppressed.
#  - die_after_fork=0: Qt's QProcess starts its children with vfork semantics: the child, which
#    shares the test's memory until it runs the program, marks the test itself as a forked
#    child, and TSan would end the test at its next new thread.
# A suppression file tests/tsan.supp, where there is one, is for Qt's own internals only.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
TSAN_OPTIONS+=":ignore_noninstrumented_modules=1:die_after_fork=0"
if [ -f "$REPO_DIR/tests/tsan.supp" ]; then
    TSAN_OPTIONS+=":suppressions=$REPO_DIR/tests/tsan.supp"
fi
export TSAN_OPTIONS
export QT_QPA_PLATFORM=offscreen

note "ThreadSanitizer build in $TSAN_BUILD_DIR"
cmake -S "$REPO_DIR" --preset tsan -B "$TSAN_BUILD_DIR"
mapfile -t TSAN_TESTS < <(ctest --test-dir "$TSAN_BUILD_DIR" -N -L tsan |
    sed -n 's/^ *Test *#[0-9]*: *//p')
if [ ${#TSAN_TESTS[@]} -eq 0 ]; then
    echo "No test is labelled tsan in tests/CMakeLists.txt"
    exit 1
fi
note "building ${TSAN_TESTS[*]}"
cmake --build "$TSAN_BUILD_DIR" --parallel "$JOBS" --target "${TSAN_TESTS[@]}"

note "tests under ThreadSanitizer"
ctest --test-dir "$TSAN_BUILD_DIR" -L tsan --output-on-failure --no-tests=error -j "$JOBS"
# A report in a child process that the test itself does not look at fails the stage as well.
if grep -q "WARNING: ThreadSanitizer" "$TSAN_BUILD_DIR/Testing/Temporary/LastTest.log"; then
    echo "ThreadSanitizer reported in a passing test: $TSAN_BUILD_DIR/Testing/Temporary/LastTest.log"
    exit 1
fi
note "ThreadSanitizer stage passed"
