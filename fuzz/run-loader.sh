#!/usr/bin/env bash
# Builds the picture loader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for the seconds given, from a corpus seeded with the
# shared corpus's bitmaps and small metafiles, the project's icon files, a JPEG made from one of
# the bitmaps, and GIFs and bitmaps made by the tests' fixtures (fuzz/make_loader_seeds.cpp).
#
#   fuzz/run-loader.sh SECONDS   (BUILD: the build folder, default build-fuzz-loader; JOBS: runs)
#
# Exits non-zero when the fuzzer found a crash, a leak, a time-out or a sanitizer report; the
# input that shows it is left in BUILD/artifacts.
set -euo pipefail

seconds=${1:?usage: fuzz/run-loader.sh SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build-fuzz-loader}
jobs=${JOBS:-1}

"$root/scripts/install-packages" clang libclang-rt-14-dev qt6-base-dev pkg-config libexif-dev \
    libjpeg-turbo-progs

mkdir -p "$build/obj" "$build/corpus" "$build/seeds" "$build/artifacts"
qt=$(pkg-config --cflags Qt6Gui libexif)
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -DQT_NO_CAST_FROM_ASCII -DQT_NO_KEYWORDS
       -I"$root" $qt)
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)

# The loader and what it needs of the platform: files, paths, limits, the cache, the budget, our
# BMP and GIF decoders, the player.
sources=("$root"/platform/{error,picture,pictureloader,picturefile,rasterpicture,decodecache,metafilepicture}.cpp
         "$root"/platform/{bmpdecoder,gifdecoder,imagesink,decodebudget}.cpp
         "$root"/platform/{decodelimits,exifthumbnail,paths,kernel}.cpp
         "$root"/platform/metafile/*.cpp "$here/loader_fuzz.cpp")
objects=()
for src in "${sources[@]}"; do
  obj="$build/obj/$(basename "${src%.cpp}").o"
  if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ] ||
     [ -n "$(find "$root/platform" -name '*.h' -newer "$obj")" ]; then
    clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
clang++ "${sanitize[@]}" -fsanitize=fuzzer "${objects[@]}" $(pkg-config --libs Qt6Gui libexif) \
  -o "$build/loader_fuzz"

clang++ "${flags[@]}" "$here/make_loader_seeds.cpp" "$root/tests/platform/pictures/fixtures.cpp" \
  $(pkg-config --libs Qt6Gui) -o "$build/make_loader_seeds"
"$build/make_loader_seeds" "$build/seeds" >/dev/null

for d in /work/shared/corpus "$root/../shared/corpus"; do
  if [ -d "$d" ]; then
    find "$d/bmp" -type f -iname '*.bmp' -size -64k -exec cp -n {} "$build/seeds/" \;
    find "$d/metafiles" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -size -16k \
      -exec cp -n {} "$build/seeds/" \;
    [ -e "$build/seeds/seed.jpg" ] || cjpeg -quality 75 "$d/bmp/g/pal8.bmp" >"$build/seeds/seed.jpg"
    break
  fi
done
for icon in "$root"/build/data/camera.ico "$root"/build/data/windows/explorer.exe; do
  [ -e "$icon" ] && cp -n "$icon" "$build/seeds/$(basename "$icon").ico"
done

. "$here/run-fuzzer.bash"
run_fuzzer "$build/loader_fuzz" 4096 262144
