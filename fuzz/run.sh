#!/usr/bin/env bash
# Builds the metafile player's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) from the player's library and runs it for the seconds given, from a
# corpus seeded with metafiles like the tests' and with the shared corpus's metafiles when they
# are there.
#
#   fuzz/run.sh SECONDS   (BUILD: the build folder, default build-fuzz; JOBS: parallel runs;
#                          BUILD_JOBS: parallel compiles)
#
# Exits non-zero when the target does not build, or when the fuzzer found a crash, a leak, a
# time-out or a sanitizer report; the input that shows it is left in BUILD/artifacts.
set -euo pipefail

. "$(dirname "$0")/run-fuzzer.bash"
fuzz_script_arguments build-fuzz "$@"

build_fuzz_targets metafile_fuzz make_seeds
"$build/fuzz/make_seeds" "$build/seeds" >/dev/null
for d in /work/shared/corpus/metafiles "$root/../shared/corpus/metafiles"; do
  [ -d "$d" ] && find "$d" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -size -64k \
    -exec cp -n {} "$build/seeds/" \; && break
done

run_fuzzer "$build/fuzz/metafile_fuzz" 3072 1048576 3
