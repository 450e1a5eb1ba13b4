#!/usr/bin/env bash
# Builds the metafile player's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for the seconds given, from a corpus seeded with
# metafiles like the tests' and with the shared corpus's metafiles when they are there.
#
#   fuzz/run.sh SECONDS        (BUILD: the build folder, default build-fuzz; JOBS: parallel runs)
#
# Exits non-zero when the fuzzer found a crash, a leak, a time-out or a sanitizer report; the
# input that shows it is left in BUILD/artifacts.
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${BUILD:-$root/build-fuzz}
jobs=${JOBS:-1}

"$root/scripts/install-packages" clang libclang-rt-14-dev qt6-base-dev pkg-config

mkdir -p "$build/obj" "$build/corpus" "$build/seeds" "$build/artifacts"
qt=$(pkg-config --cflags Qt6Gui)
flags=(-std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer -DQT_NO_CAST_FROM_ASCII -DQT_NO_KEYWORDS
       -I"$root" $qt)
sanitize=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)

# The player's sources: its folder is a library of its own.
objects=()
for src in "$root"/platform/metafile/*.cpp "$here/metafile_fuzz.cpp"; do
  obj="$build/obj/$(basename "${src%.cpp}").o"
  if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/platform/metafile" -name '*.h' -newer "$obj")" ]; then
    clang++ "${flags[@]}" "${sanitize[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done
clang++ "${sanitize[@]}" -fsanitize=fuzzer "${objects[@]}" $(pkg-config --libs Qt6Gui) \
  -o "$build/metafile_fuzz"
clang++ "${flags[@]}" "$here/make_seeds.cpp" $(pkg-config --libs Qt6Gui) -o "$build/make_seeds"

"$build/make_seeds" "$build/seeds" >/dev/null
for d in /work/shared/corpus/metafiles "$root/../shared/corpus/metafiles"; do
  [ -d "$d" ] && find "$d" -type f \( -iname '*.wmf' -o -iname '*.emf' \) -size -64k \
    -exec cp -n {} "$build/seeds/" \; && break
done

. "$here/run-fuzzer.bash"
run_fuzzer "$build/metafile_fuzz" 3072 65536
