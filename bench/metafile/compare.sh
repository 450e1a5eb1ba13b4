#!/usr/bin/env bash
# Compares our metafile player with LibreOffice on metafiles that none of us drew, and prints the
# structural similarity (SSIM) of each file's rendering and the mean. Target: mean >= 0.9, no
# file below 0.75, no crash.
#
#   bench/metafile/compare.sh [FOLDER...]
#
# The metafiles are those of the folders given (default: the shared corpus's wmf and emf), plus
# metafiles that LibreOffice and Inkscape make from drawings (a few of Debian's Open Clip Art
# SVGs and three drawings written below), plus any WMF or EMF that installed Debian packages
# ship. The corpus's damaged EMFs are played too, for crashes only. BUILD names the build folder
# (default build-compare); the script installs what it needs and builds the render tool there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-compare}
corpus=/work/shared/corpus/metafiles

packages=(libreoffice-draw-nogui inkscape python3-skimage python3-pil openclipart-svg cmake g++)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target metafile_render -j"${JOBS:-8}" >/dev/null
tool="$build/bench/metafile/metafile_render"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/lo" "$work/out" "$work/made"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=("$corpus/wmf" "$corpus/emf")

# Drawings for LibreOffice and Inkscape to write as metafiles.
cat >"$work/made/shapes.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">
  <rect x="10" y="10" width="120" height="80" fill="#3060c0" stroke="#000" stroke-width="3"/>
  <ellipse cx="210" cy="60" rx="70" ry="40" fill="#e04020"/>
  <polygon points="30,190 90,110 150,190" fill="#20a040" stroke="#103010" stroke-width="2"/>
  <path d="M170 180 C 190 100, 260 100, 290 180 Z" fill="#f0c000" stroke="#604000"/>
  <polyline points="160,120 180,140 200,120 220,140 240,120" fill="none" stroke="#800080" stroke-width="4"/>
</svg>
EOF
cat >"$work/made/text.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="320" height="160" viewBox="0 0 320 160">
  <rect x="0" y="0" width="320" height="160" fill="#fffbe0"/>
  <text x="20" y="50" font-family="DejaVu Sans" font-size="36" fill="#202080">Metafile</text>
  <text x="20" y="100" font-family="DejaVu Serif" font-size="24" font-weight="bold" fill="#802020">Bold serif text</text>
  <text x="300" y="140" font-family="DejaVu Sans Mono" font-size="18" text-anchor="end">right aligned</text>
</svg>
EOF
cat >"$work/made/lines.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="240" height="240" viewBox="0 0 240 240">
  <circle cx="120" cy="120" r="100" fill="none" stroke="#000" stroke-width="6"/>
  <circle cx="120" cy="120" r="60" fill="#a0d0ff" stroke="#004080" stroke-width="2" stroke-dasharray="8,4"/>
  <line x1="20" y1="120" x2="220" y2="120" stroke="#c00000" stroke-width="3"/>
  <line x1="120" y1="20" x2="120" y2="220" stroke="#c00000" stroke-width="3"/>
  <rect x="95" y="95" width="50" height="50" rx="10" fill="#ffffff" stroke="#000"/>
</svg>
EOF
# A few clip-art drawings, the same ones every run: every 400th of the sorted list.
if [ -d /usr/share/openclipart/svg ]; then
  find /usr/share/openclipart/svg -name '*.svg' -size -200k | sort | awk 'NR % 400 == 1' | head -16 |
    while read -r f; do cp "$f" "$work/made/clipart-$(basename "$f")"; done
fi
(
  cd "$work/made"
  for svg in *.svg; do
    stem=${svg%.svg}
    for kind in wmf emf; do
      timeout 60 inkscape "$svg" --export-type=$kind --export-filename="inkscape-$stem.$kind" \
        >/dev/null 2>&1 || true
    done
  done
  timeout 600 soffice --headless --convert-to emf --outdir "$work/made/lo-emf" ./*.svg >/dev/null 2>&1 || true
  timeout 600 soffice --headless --convert-to wmf --outdir "$work/made/lo-wmf" ./*.svg >/dev/null 2>&1 || true
)
for f in "$work"/made/lo-emf/*.emf "$work"/made/lo-wmf/*.wmf; do
  [ -e "$f" ] && mv "$f" "$work/made/libreoffice-$(basename "$f")"
done

# Every input gets a numbered name of its own, so that equal names from two folders stay apart.
n=0
add() {
  n=$((n + 1))
  local name
  name=$(printf '%03d-%s' "$n" "$(basename "$1")")
  cp "$1" "$work/in/$name"
  echo "$work/in/$name" >>"$work/list"
}
: >"$work/list"
for d in "${folders[@]}"; do
  while read -r f; do add "$f"; done < <(find "$d" -type f \( -iname '*.wmf' -o -iname '*.emf' \) | sort)
done
while read -r f; do add "$f"; done < <(find "$work/made" -maxdepth 1 -type f \( -name '*.wmf' -o -name '*.emf' \) | sort)
while read -r f; do add "$f"; done < <(find /usr/share /usr/lib -type f \( -iname '*.wmf' -o -iname '*.emf' \) 2>/dev/null | sort)
echo "metafiles: $n (made from drawings: $(find "$work/made" -maxdepth 1 -name '*.?mf' | wc -l))"

# LibreOffice renders them forty at a time (it starts slowly); a file that stops a run is
# tried again alone.
(cd "$work/in" && ls | xargs -n 40 timeout 600 soffice --headless --convert-to png --outdir "$work/lo" \
  >/dev/null 2>&1) || true
for f in "$work"/in/*; do
  stem=$(basename "${f%.*}")
  [ -e "$work/lo/$stem.png" ] ||
    timeout 120 soffice --headless --convert-to png --outdir "$work/lo" "$f" >/dev/null 2>&1 || true
done

status=0
/usr/bin/python3 "$here/compare.py" "$tool" "$work/lo" "$work/out" "$work/list" || status=$?

# Damaged files: they must be refused or drawn in part, never crash or hang.
crashed=0
if [ -d "$corpus/emf-corrupted" ]; then
  for f in "$corpus"/emf-corrupted/*.emf; do
    rc=0
    timeout 60 "$tool" "$f" "$work/out/damaged.png" 2>/dev/null || rc=$?
    if [ "$rc" -gt 2 ]; then
      echo "damaged file crashed or hung (status $rc): $f"
      crashed=$((crashed + 1))
    fi
  done
  echo "damaged files played: $(ls "$corpus"/emf-corrupted/*.emf | wc -l), crashes or hangs: $crashed"
fi
[ "$crashed" -eq 0 ] || status=1
if [ -n "${KEEP:-}" ]; then
  mkdir -p "$KEEP" && cp -r "$work"/out "$work"/lo "$work"/in "$work"/list "$KEEP"/
  echo "renderings kept in $KEEP"
fi
exit $status
