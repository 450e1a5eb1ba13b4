# Picture files for the end-to-end tests' fixtures, written with printf alone.

le32() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 24 & 255))
}

# bmp24 FILE WIDTH HEIGHT RRGGBB [RRGGBB]: a 24-bit BMP of one colour, or with a second colour a
# checkerboard of single pixels (the first colour at the corners).
bmp24() {
    local file=$1 w=$2 h=$3 a=$4 b=${5:-$4}
    local pad=$(((4 - w * 3 % 4) % 4)) size
    size=$(((w * 3 + pad) * h))
    pixel() { printf '\\x%s\\x%s\\x%s' "${1:4:2}" "${1:2:2}" "${1:0:2}"; }
    local pa pb row0="" row1="" padding="" x y
    pa=$(pixel "$a")
    pb=$(pixel "$b")
    for ((x = 0; x < w; x++)); do
        if ((x % 2)); then row0+=$pb row1+=$pa; else row0+=$pa row1+=$pb; fi
    done
    for ((x = 0; x < pad; x++)); do padding+='\x00'; done
    {
        printf "BM$(le32 $((54 + size)))$(le32 0)$(le32 54)$(le32 40)$(le32 "$w")$(le32 "$h")"
        printf "\\x01\\x00\\x18\\x00$(le32 0)$(le32 $size)$(le32 2835)$(le32 2835)"
        printf "$(le32 0)$(le32 0)"
        # Rows go bottom up; row y has the first colour first when y is even, counted from the top.
        for ((y = h - 1; y >= 0; y--)); do
            if ((y % 2)); then printf "$row1$padding"; else printf "$row0$padding"; fi
        done
    } >"$file"
}
