#!/usr/bin/env bash
# Fails when a folder of the house includes one above it, in either include form ("x/y.h" or
# <x/y.h>), reaches out of its folder with "../", or includes through a macro (whose file only
# the preprocessor knows). The rooms from the bottom up, each with what
# it may include besides itself:
#   metafile                nothing of the project         (the WMF and EMF player)
#   platform/core           nothing of the project         (errors, guards, numbers, workers)
#   platform/files          platform/core                  (paths, drives, listings, environment)
#   platform/pictures       the two above, metafile        (pictures, loader, decoders)
#   platform/shell          the rooms above                (shell icons, the image list)
#   platform/controls       the rooms above                (forms, controls, dialogs, runtime)
#   platform/accessibility  the rooms above                (what assistive technology reads)
#   app                     every platform room, metafile  (the main window, the shared state)
#   sheet                   app and below
#   tree                    sheet, app and below           (a folder click fills the sheet)
#   viewer                  app and below
#   program                 tree, viewer, sheet, app and below (the start, the event wiring)
#   main.cpp                program
# Usage: check_includes.sh SOURCE_DIR
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"

platform_rooms="platform/core platform/files platform/pictures platform/shell platform/controls"
platform_rooms+=" platform/accessibility"
allowed() {
    case $1 in
    metafile) echo "metafile" ;;
    platform/core) echo "platform/core" ;;
    platform/files) echo "platform/files platform/core" ;;
    platform/pictures) echo "platform/pictures platform/files platform/core metafile" ;;
    platform/shell) echo "platform/shell platform/pictures platform/files platform/core metafile" ;;
    platform/controls) echo "platform/controls platform/shell platform/pictures platform/files platform/core metafile" ;;
    platform/accessibility) echo "$platform_rooms metafile" ;;
    app) echo "app $platform_rooms metafile" ;;
    sheet) echo "sheet app $platform_rooms metafile" ;;
    tree) echo "tree sheet app $platform_rooms metafile" ;;
    viewer) echo "viewer app $platform_rooms metafile" ;;
    program) echo "program tree viewer sheet app $platform_rooms metafile" ;;
    main.cpp) echo "main.cpp program" ;;
    esac
}
# The first folders of a path that are the project's; anything else (<QWidget>, <sys/stat.h>) is
# not ours to check.
project_folders=" metafile platform app sheet tree viewer program data tests bench fuzz "

# The include directives of a file as the preprocessor reads them: lines continued by a
# backslash joined, comments taken for the blanks they are (but not inside string or character
# literals), "%:" read as "#". Prints each one's file name, or "?" and the directive's words for
# an include whose file is not written out (a macro's), whose file only the preprocessor knows.
directives() { # FILE
    perl -0777 -ne '
        s/\\\n//g;
        s{("(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])*\x27)|/\*.*?\*/|//[^\n]*}
         {defined $1 ? $1 : (($& =~ tr/\n//) ? "\n" x ($& =~ tr/\n//) : " ")}gse;
        for (split /\n/) {
            next unless /^\s*(?:#|%:)\s*(?:include|include_next|import)\b\s*(.*?)\s*$/;
            my $rest = $1;
            if ($rest =~ /^"([^"]*)"/ || $rest =~ /^<([^>]*)>/) { print "$1\n" }
            else { print "?$rest\n" }
        }' "$1"
}

status=0
check_file() { # FILE LAYER
    local f=$1 layer=$2 ok inc target
    ok=$(allowed "$layer")
    while IFS= read -r inc; do
        case $inc in
        \?*)
            echo "$f includes ${inc#\?}: a file names what it includes in quotes or angle brackets, never through a macro" >&2
            status=1
            continue
            ;;
        ../* | */../*)
            echo "$f includes \"$inc\": a file reaches other folders by their names, never by ../" >&2
            status=1
            continue
            ;;
        */*) ;;
        *) continue ;; # a file of its own folder
        esac
        case "$project_folders" in *" ${inc%%/*} "*) ;; *) continue ;; esac
        # The room an include belongs to: platform/x/y.h is platform/x's, app/y.h app's, ...
        case $inc in
        platform/*/*) target=${inc%/*} ;;
        *) target=${inc%%/*} ;;
        esac
        case " $ok " in
        *" $target "*) ;;
        *)
            echo "$f includes \"$inc\": $layer may include only its own files and: ${ok#"$layer"}" >&2
            status=1
            ;;
        esac
    done < <(directives "$f")
}

for layer in metafile $platform_rooms app sheet tree viewer program; do
    [ -d "$layer" ] || continue
    while IFS= read -r f; do
        check_file "$f" "$layer"
    done < <(find "$layer" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \))
done
[ -f main.cpp ] && check_file main.cpp main.cpp
# A source file of platform/ outside its rooms belongs to no library.
if stray=$(find platform -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null) && [ -n "$stray" ]; then
    echo "platform/ holds files outside its rooms: $stray" >&2
    status=1
fi
[ $status -eq 0 ] && echo "every room includes only the rooms below it"
exit $status
