#!/usr/bin/env bash
# The include check itself: it passes a tree whose includes run downwards and fails one where a
# room reaches up, in either include form, whichever room it is.
set -euo pipefail
check=$(dirname "$0")/check_includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
    rm -rf "$work/t"
    mkdir -p "$work/t"/{metafile,app,sheet,tree,viewer,program}
    mkdir -p "$work/t"/platform/{core,files,pictures,shell,controls,accessibility}
    echo '#include "metafile/dib.h"' >"$work/t/platform/pictures/picture.cpp"
    echo '#include <platform/core/error.h>' >"$work/t/platform/files/paths.cpp"
    echo '#include "platform/pictures/picture.h"' >"$work/t/platform/shell/shellicons.cpp"
    echo '#include "platform/shell/imagelist.h"' >"$work/t/platform/controls/treeview.cpp"
    echo '#include "platform/controls/form.h"' >"$work/t/platform/accessibility/install.cpp"
    echo '#include "platform/controls/control.h"' >"$work/t/app/foto.h"
    echo '#include "app/foto.h"' >"$work/t/sheet/sheet.cpp"
    echo '#include "sheet/sheet.h"' >"$work/t/tree/tree_events.cpp"
    echo '#include "app/globals.h"' >"$work/t/viewer/zoom.cpp"
    echo '#include "viewer/zoom.h"' >"$work/t/program/wiring.cpp"
    echo '#include "program/startup.h"' >"$work/t/main.cpp"
    echo '#include <QWidget>' >"$work/t/metafile/dib.cpp"
    echo '#include <sys/stat.h>' >"$work/t/platform/core/error.cpp"
}

make_tree
bash "$check" "$work/t" >/dev/null || { echo "FAIL: a sound tree was refused" >&2; exit 1; }

for bad in 'metafile/dib.cpp:platform/core/error.h' 'platform/core/error.cpp:platform/files/paths.h' \
    'platform/files/paths.cpp:platform/pictures/picture.h' 'platform/pictures/picture.h:platform/shell/imagelist.h' \
    'platform/shell/shellicons.cpp:platform/controls/form.h' \
    'platform/controls/form.cpp:platform/accessibility/accessibility.h' 'platform/controls/form.cpp:app/foto.h' \
    'app/foto.cpp:sheet/sheet.h' 'app/foto.cpp:program/wiring.h' 'sheet/sheet.cpp:tree/tree_events.h' \
    'sheet/sheet.cpp:viewer/zoom.h' 'viewer/zoom.cpp:tree/tree_state.h' 'tree/a.h:program/wiring.h' \
    'program/wiring.cpp:tests/support/x.h' 'main.cpp:app/foto.h' 'sheet/sheet.cpp:../tree/tree_state.h'; do
    file=${bad%%:*}
    for form in '"%s"' '<%s>'; do
        make_tree
        # shellcheck disable=SC2059
        printf "#include $form\n" "${bad#*:}" >>"$work/t/$file"
        if bash "$check" "$work/t" 2>/dev/null; then
            echo "FAIL: $file including $(printf "$form" "${bad#*:}") was not caught" >&2
            exit 1
        fi
    done
done
# What the preprocessor reads, however it is written: an include through a macro (whose file the
# check cannot know) is refused; one split over lines or spelt with "%:" is read; one inside a
# comment is not there.
computed=$'#define H "../sheet/x.h"\n#include H'
continued=$'#  include \\\n  "sheet/sheet.h"'
for bad in "$computed" "$continued" '%:include "sheet/sheet.h"' '/* c */ # /* c */ include "sheet/sheet.h"'; do
    make_tree
    printf '%s\n' "$bad" >>"$work/t/app/foto.cpp"
    if bash "$check" "$work/t" 2>/dev/null; then
        echo "FAIL: app/foto.cpp holding: $bad was not caught" >&2
        exit 1
    fi
done
make_tree
printf '%s\n' '/* #include "sheet/sheet.h" */' '// #include "sheet/sheet.h"' \
    'const char* s = "/*"; // */' >>"$work/t/app/foto.cpp"
bash "$check" "$work/t" >/dev/null || { echo "FAIL: includes in comments were read" >&2; exit 1; }
echo "the include check passes a sound tree and catches every upward include tried, in both forms,"
echo "split over lines, spelt with %:, and refuses an include through a macro"
