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
# Inputs are bounded by their bytes (4 MiB), not by the pixels their header claims, so that a
# picture of any number of blocks that fits in them is walked and decoded; one seed is a valid
# greyscale file of 80 x 65496 whose every DC difference is +32767, so that the DC sums pass the
# range of an int (after 65538 blocks) from the start.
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

# That seed, written bit by bit: DC sizes 0 to 14 in codes of 4 bits and 15 in 11110, the end of a
# block in 00; each block the size 15, +32767 and its end.
perl -e '
sub seg { my ($m, $b) = @_; return "\xFF" . chr($m) . pack("n", length($b) + 2) . $b }
my $f = "\xFF\xD8" . seg(0xDB, "\0" . ("\1" x 64))
    . seg(0xC0, pack("CnnCCCC", 8, 65496, 80, 1, 1, 0x11, 0))
    . seg(0xC4, "\0" . pack("C16", 0, 0, 0, 15, 1, (0) x 11) . pack("C16", 0 .. 15))
    . seg(0xC4, "\x10" . pack("C16", 0, 1, 2, (0) x 13) . "\0\1\2")
    . seg(0xDA, pack("C6", 1, 1, 0, 0, 63, 0));
my $bits = ("11110" . ("1" x 15) . "00") x (10 * 8187);
$bits .= "1" x ((8 - length($bits) % 8) % 8);
for my $byte (unpack("C*", pack("B*", $bits))) { $f .= chr($byte); $f .= "\0" if $byte == 0xFF }
print $f . "\xFF\xD9";' >"$build/seeds/dc-past-int.jpg"

run_fuzzer "$build/fuzz/jpegwalk_fuzz" 2048 4194304 5
