#!/usr/bin/env bash
# Builds the fuzz target of the JPEG walk (fuzz/jpegwalk_fuzz.cpp) with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) from the project's libraries and runs it for the
# seconds given, from a corpus seeded with JPEGs that cjpeg writes of the shared corpus's bitmaps,
# of each sampling, with the standard and with optimised tables, with restart markers and
# progressive.
#
#   fuzz/run-jpegwalk.sh SECONDS   (BUILD: the build folder, default build-fuzz-jpegwalk; JOBS:
#                                   runs; BUILD_JOBS: parallel compiles)
#
# Inputs are bounded by their bytes (256 KiB), not by the pixels their header claims, so that a
# picture of any number of blocks that fits in them (a DC sum past the range of an int needs 65538)
# is walked and decoded.
#
# Exits non-zero when the target does not build, or when the fuzzer found a crash, a difference
# between the walks or the decodes, a leak, a time-out or a sanitizer report; the input that shows
# it is left in BUILD/artifacts.
set -euo pipefail

. "$(dirname "$0")/run-fuzzer.bash"
fuzz_script_arguments build-fuzz-jpegwalk "$@"

"$root/scripts/install-packages" libjpeg-turbo-progs
build_fuzz_targets jpegwalk_fuzz

# cjpeg takes the bitmaps of 8 and 24 bits; six of them make enough seeds.
for d in /work/shared/corpus "$root/../shared/corpus"; do
  if [ -d "$d" ]; then
    while read -r bmp; do
      name=$(basename "$bmp" .bmp)
      for options in "-sample 2x2" "-sample 1x1" "-sample 2x1" "-sample 1x2" "-grayscale" \
                     "-optimize -sample 2x2" "-restart 1" "-progressive"; do
        out="$build/seeds/$name-${options//[ -]/}.jpg"
        # shellcheck disable=SC2086 # the options are words of their own
        [ -e "$out" ] || cjpeg -quality 85 $options "$bmp" >"$out" 2>/dev/null || rm -f "$out"
      done
    done < <(find "$d/bmp/g" -type f \( -name 'pal8.bmp' -o -name 'pal8gs.bmp' -o -name 'rgb24.bmp' \
                -o -name 'pal8w126.bmp' -o -name 'pal8nonsquare.bmp' -o -name 'rgb24pal.bmp' \))
    break
  fi
done

run_fuzzer "$build/fuzz/jpegwalk_fuzz" 2048 4194304 5
