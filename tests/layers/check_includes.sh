#!/usr/bin/env bash
# Fails when a layer includes a layer above it. The layers from the bottom up, each with what it
# may include besides itself:
#   platform/metafile   nothing of the project
#   platform            platform/metafile
#   app                 platform                  (the main window and the shared state)
#   sheet               app, platform
#   tree                sheet, app, platform      (a folder click fills the sheet)
#   viewer              app, platform
#   program             everything                (the start and the event wiring)
# Usage: check_includes.sh SOURCE_DIR
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"

allowed() {
    case $1 in
    platform/metafile) echo "platform/metafile" ;;
    platform) echo "platform platform/metafile" ;;
    app) echo "app platform platform/metafile" ;;
    sheet) echo "sheet app platform platform/metafile" ;;
    tree) echo "tree sheet app platform platform/metafile" ;;
    viewer) echo "viewer app platform platform/metafile" ;;
    *) echo "*" ;;
    esac
}

status=0
for layer in platform/metafile platform app sheet tree viewer; do
    [ -d "$layer" ] || continue
    if [ "$layer" = platform ]; then
        files=$(find platform -maxdepth 1 -name '*.h' -o -maxdepth 1 -name '*.cpp')
    else
        files=$(find "$layer" -name '*.h' -o -name '*.cpp')
    fi
    ok=$(allowed "$layer")
    for f in $files; do
        while IFS= read -r inc; do
            # The layer an include belongs to: platform/metafile/x.h is the player's, platform/x.h
            # the platform's, app/x.h the app's, and so on.
            target=${inc%/*}
            case $target in platform/metafile*) target=platform/metafile ;; *) target=${target%%/*} ;; esac
            case " $ok " in
            *" $target "*) ;;
            *)
                echo "$f includes \"$inc\": $layer may include only its own files and: ${ok#"$layer "}" >&2
                status=1
                ;;
            esac
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$f")
    done
done
[ $status -eq 0 ] && echo "every layer includes only the layers below it"
exit $status
