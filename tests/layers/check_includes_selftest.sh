#!/usr/bin/env bash
# The include check itself: it passes a tree whose includes run downwards and fails one where a
# lower layer reaches up, whichever layer it is.
set -euo pipefail
check=$(dirname "$0")/check_includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
    rm -rf "$work/t" && mkdir -p "$work/t"/{platform/metafile,app,sheet,tree,viewer,program}
    echo '#include "platform/metafile/dib.h"' >"$work/t/platform/picture.cpp"
    echo '#include "platform/control.h"' >"$work/t/app/foto.h"
    echo '#include "app/foto.h"' >"$work/t/sheet/sheet.cpp"
    echo '#include "sheet/sheet.h"' >"$work/t/tree/tree_events.cpp"
    echo '#include "app/globals.h"' >"$work/t/viewer/zoom.cpp"
    echo '#include "viewer/zoom.h"' >"$work/t/program/wiring.cpp"
    echo '#include <QWidget>' >"$work/t/platform/metafile/dib.cpp"
}

make_tree
bash "$check" "$work/t" >/dev/null || { echo "FAIL: a sound tree was refused" >&2; exit 1; }

for bad in 'platform/metafile/dib.cpp:platform/error.h' 'platform/form.cpp:app/foto.h' \
    'app/foto.cpp:sheet/sheet.h' 'app/foto.cpp:program/wiring.h' 'sheet/sheet.cpp:tree/tree_events.h' \
    'sheet/sheet.cpp:viewer/zoom.h' 'viewer/zoom.cpp:tree/tree_state.h' 'tree/a.h:program/wiring.h'; do
    make_tree
    file=${bad%%:*}
    echo "#include \"${bad#*:}\"" >>"$work/t/$file"
    if bash "$check" "$work/t" 2>/dev/null; then
        echo "FAIL: $file including ${bad#*:} was not caught" >&2
        exit 1
    fi
done
echo "the include check passes a sound tree and catches every upward include tried"
