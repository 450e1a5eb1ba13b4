#!/usr/bin/env bash
# Builds the picture loader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) from the project's libraries and runs it for the seconds given, from
# a corpus seeded with the shared corpus's bitmaps and small metafiles, the project's icon files,
# JPEGs made from one of the bitmaps (baseline and progressive), and GIFs and bitmaps made by the
# tests' fixtures (fuzz/make_loader_seeds.cpp).
#
#   fuzz/run-loader.sh SECONDS   (BUILD: the build folder, default build-fuzz-loader; JOBS: runs;
#                                 BUILD_JOBS: parallel compiles)
#
# Exits non-zero when the target does not build, or when the fuzzer found a crash, a leak, a
# time-out or a sanitizer report; the input that shows it is left in BUILD/artifacts.
set -euo pipefail

. "$(dirname "$0")/run-fuzzer.bash"
fuzz_script_arguments build-fuzz-loader "$@"

"$root/scripts/install-packages" libjpeg-turbo-progs
build_fuzz_targets loader_fuzz make_loader_seeds vistolo_data
"$build/fuzz/make_loader_seeds" "$build/seeds" >/dev/null

for d in /work/shared/corpus "$root/../shared/corpus"; do
  if [ -d "$d" ]; then
    find "$d/bmp" -type f -iname '*.bmp' -size -64k -exec cp -n {} "$build/seeds/" \;
    find "$d/metafiles" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -size -16k \
      -exec cp -n {} "$build/seeds/" \;
    [ -e "$build/seeds/seed.jpg" ] || cjpeg -quality 75 "$d/bmp/g/pal8.bmp" >"$build/seeds/seed.jpg"
    # Progressive ones, whose thumbnails come from their DC scans: 4:2:0, 4:4:4 with restarts,
    # grey.
    [ -e "$build/seeds/progressive.jpg" ] ||
      cjpeg -progressive -quality 75 "$d/bmp/g/pal8.bmp" >"$build/seeds/progressive.jpg"
    [ -e "$build/seeds/progressive-444.jpg" ] ||
      cjpeg -progressive -sample 1x1 -restart 1 "$d/bmp/g/pal8.bmp" >"$build/seeds/progressive-444.jpg"
    [ -e "$build/seeds/progressive-grey.jpg" ] ||
      cjpeg -progressive -grayscale "$d/bmp/g/pal8.bmp" >"$build/seeds/progressive-grey.jpg"
    break
  fi
done
# The icon files that the project draws at build time.
for icon in "$build"/data/camera.ico "$build"/data/windows/explorer.exe; do
  cp -n "$icon" "$build/seeds/$(basename "$icon").ico"
done

run_fuzzer "$build/fuzz/loader_fuzz" 4096 4194304 5
