#!/usr/bin/env bash
# The build proves the layering: a scratch project of two rooms made with the project's own
# vistolo_room (cmake/VistoloRooms.cmake), `low` below `high`. The sound rooms build; a lower room
# that includes the higher one's header, in either include form, fails to compile; one that calls
# the higher one's function fails to link.
# Usage: rooms_build_selftest.sh SOURCE_DIR
set -euo pipefail
root=$(cd "${1:?usage: rooms_build_selftest.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir -p "$src"/{low,high,low_quoted,low_angle,low_call}

cat >"$src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(rooms LANGUAGES CXX)
add_library(vistolo_warnings INTERFACE)
include($root/cmake/VistoloRooms.cmake)
vistolo_room(low low)
vistolo_room(high high)
target_link_libraries(high PUBLIC low)
foreach(bad quoted angle call)
  vistolo_room(low_\${bad} low_\${bad})
  target_link_libraries(low_\${bad} PUBLIC low)
endforeach()
CMAKE
echo 'int low();' >"$src/low/low.h"
echo '#include "low/low.h"
int low() { return 1; }' >"$src/low/low.cpp"
echo 'int high();' >"$src/high/high.h"
echo '#include "high/high.h"
#include "low/low.h"
int high() { return low() + 1; }' >"$src/high/high.cpp"
echo '#include "high/high.h"
int lowQuoted() { return high(); }' >"$src/low_quoted/q.cpp"
echo '#include <high/high.h>
int lowAngle() { return high(); }' >"$src/low_angle/a.cpp"
echo '#include "low/low.h"
int high();
int lowCall() { return high() + low(); }' >"$src/low_call/c.cpp"

cmake -S "$src" -B "$work/build" >/dev/null
build() { cmake --build "$work/build" --target "$1" >"$work/log" 2>&1; }

build high_linkcheck || { cat "$work/log" >&2; echo "FAIL: the sound rooms did not build" >&2; exit 1; }
build low_linkcheck || { cat "$work/log" >&2; echo "FAIL: the bottom room did not link alone" >&2; exit 1; }
for bad in low_quoted low_angle; do
    if build "$bad"; then
        echo "FAIL: $bad includes a header of the room above and compiled" >&2
        exit 1
    fi
    grep -q "high/high.h" "$work/log" || { cat "$work/log" >&2; echo "FAIL: $bad failed for another reason" >&2; exit 1; }
done
if build low_call_linkcheck; then
    echo "FAIL: low_call calls the room above and linked" >&2
    exit 1
fi
grep -q "undefined reference to .high()" "$work/log" ||
    { cat "$work/log" >&2; echo "FAIL: low_call failed for another reason" >&2; exit 1; }
echo "the rooms build; an upward include (both forms) fails to compile, an upward call to link"
