#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo offer the program for every type of file it shows:
# for each of the extensions it reads, every type that the shared MIME database names for it is
# listed in both, so that "Open with" offers Vistolo for the file. Nothing else is listed but
# those types and the database's own aliases of them, and both files list the same types.
set -u
source_dir=$1
mime=${2:-/usr/share/mime}
entry=$source_dir/data/vistolo.desktop
metainfo=$source_dir/data/io.github.vistolo.vistolo.metainfo.xml

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -r "$mime/globs2" ] && [ -r "$mime/aliases" ] || fail "no shared MIME database at $mime"

listed=$(grep '^MimeType=' "$entry" | cut -d= -f2- | tr ';' '\n' | sed '/^$/d' | sort -u)
offered=$(grep -o '<mediatype>[^<]*</mediatype>' "$metainfo" | sed 's/<[^>]*>//g' | sort -u)
[ -n "$listed" ] || fail "the desktop entry lists no type"
[ "$listed" = "$offered" ] ||
    fail "the entry and the metainfo list other types: $(diff <(echo "$listed") <(echo "$offered"))"

# globs2: weight:type:glob[:flags], one line a glob; a glob matches whatever its case.
wanted=""
for ext in gif bmp jpg jpeg ico cur rle wmf emf; do
    types=$(awk -F: -v glob="*.$ext" 'tolower($3) == glob { print $2 }' "$mime/globs2" | sort -u)
    [ -n "$types" ] || fail "the MIME database names no type for .$ext"
    for type in $types; do
        grep -qxF "$type" <<<"$listed" || fail "the desktop entry leaves out $type (.$ext)"
    done
    wanted+="$types"$'\n'
done

# Every type listed is one of those, or one of the database's aliases of them.
for type in $listed; do
    grep -qxF "$type" <<<"$wanted" && continue
    canonical=$(awk -v alias="$type" '$1 == alias { print $2 }' "$mime/aliases")
    [ -n "$canonical" ] && grep -qxF "$canonical" <<<"$wanted" ||
        fail "the desktop entry lists $type, which names none of the program's files"
done
echo "ok: the desktop entry and the metainfo list $(wc -l <<<"$listed") types, every one of .gif" \
    ".bmp .jpg .jpeg .ico .cur .rle .wmf .emf among them"
