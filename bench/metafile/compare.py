#!/usr/bin/python3
"""Compares our metafile renderings with LibreOffice's, file by file, by structural similarity.

  compare.py RENDER_TOOL LO_FOLDER OUT_FOLDER LIST_FILE

LIST_FILE names one metafile a line; LO_FOLDER holds LibreOffice's PNG of each (same stem). Each
LibreOffice page is cropped to the drawing on it; our player renders the file so that its drawing
has the same size, and the two crops are compared in grey levels. Prints one line a file and the
summary; exits 1 when our player crashed or hung on a file.
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image
from skimage.metrics import structural_similarity

INK = 245  # a grey level below this is drawing, above it the white page
PAGE = (794, 1123)  # LibreOffice's A4 page at 96 dpi
MARGIN = 37.8  # LibreOffice fits the picture within 1 cm margins, centred, never enlarged


def ink_box(grey):
    ys, xs = np.nonzero(grey < INK)
    if len(xs) == 0:
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def grey_of(path):
    return np.asarray(Image.open(path).convert('L'), dtype=np.uint8)


def render(tool, src, out, size):
    try:
        r = subprocess.run([tool, src, out, str(size[0]), str(size[1])], capture_output=True,
                           timeout=60)
    except subprocess.TimeoutExpired:
        return 'hang'
    if r.returncode < 0 or r.returncode > 2:
        return 'crash %d' % r.returncode
    return 'ok' if r.returncode == 0 else 'refused'


def natural(tool, src):
    r = subprocess.run([tool, '--size', src], capture_output=True, timeout=60, text=True)
    if r.returncode != 0:
        return None
    w, h = r.stdout.split()
    return int(w), int(h)


def fit(size, box):
    s = min(box[0] / size[0], box[1] / size[1], 1.0)
    return max(1, round(size[0] * s)), max(1, round(size[1] * s))


def pad_to(a, shape):
    out = np.full(shape, 255, dtype=np.uint8)
    h, w = min(shape[0], a.shape[0]), min(shape[1], a.shape[1])
    out[:h, :w] = a[:h, :w]
    return out


def ssim_at(a, b):
    shape = (max(a.shape[0], b.shape[0], 7), max(a.shape[1], b.shape[1], 7))
    return structural_similarity(pad_to(a, shape), pad_to(b, shape), data_range=255)


def shifted(a, dx, dy):
    """a moved by dx, dy pixels, white coming in at the edges."""
    out = np.full(a.shape, 255, dtype=np.uint8)
    h, w = a.shape
    out[max(0, dy):h + min(0, dy), max(0, dx):w + min(0, dx)] = \
        a[max(0, -dy):h + min(0, -dy), max(0, -dx):w + min(0, -dx)]
    return out


SHIFT = 2  # renderers round the frame to pixels differently: up to this many pixels are forgiven


def ssim(a, b):
    if a.size > 250000:
        return ssim_at(a, b)
    return max(ssim_at(shifted(a, dx, dy), b)
               for dx in range(-SHIFT, SHIFT + 1) for dy in range(-SHIFT, SHIFT + 1))


def compare(tool, src, lo_png, work):
    stem = os.path.splitext(os.path.basename(src))[0]
    nat = natural(tool, src)
    if nat is None:
        status = render(tool, src, os.path.join(work, stem + '.probe.png'), (10, 10))
        return None, 'not drawn by us (%s)' % status
    lo = grey_of(lo_png) if os.path.exists(lo_png) else None
    probe_size = fit(nat, (1600, 1600))
    probe = os.path.join(work, stem + '.probe.png')
    status = render(tool, src, probe, probe_size)
    if status != 'ok':
        return None, status
    ours = grey_of(probe)
    ours_box = ink_box(ours)
    lo_box = ink_box(lo) if lo is not None else None
    if lo is None:
        return None, 'LibreOffice made nothing'
    if ours_box is None and lo_box is None:
        return 1.0, 'both blank'
    if ours_box is None or lo_box is None:
        # Only one of us drew: compare the whole pictures at LibreOffice's size of ours.
        size = fit(nat, (PAGE[0] - 40, PAGE[1] - 40))
        render(tool, src, probe, size)
        whole = grey_of(probe)
        if lo_box is None:
            return ssim(whole, np.full(whole.shape, 255, np.uint8)), 'LibreOffice drew nothing'
        crop = lo[lo_box[1]:lo_box[3], lo_box[0]:lo_box[2]]
        return ssim(np.full(crop.shape, 255, np.uint8), crop), 'we drew nothing'
    # Two ways to line the pictures up; the better one counts. By the frame: LibreOffice centres
    # the picture on the page at its natural size, shrunk to fit the margins; ours is rendered
    # at that size. By the drawing: ours is scaled so that what it draws has the size of what
    # LibreOffice drew, and both are cropped to it (this forgives a frame taken otherwise).
    frame_size = fit(nat, (PAGE[0] - 2 * MARGIN, PAGE[1] - 2 * MARGIN))
    left = round((PAGE[0] - frame_size[0]) / 2)
    top = round((PAGE[1] - frame_size[1]) / 2)
    framed = os.path.join(work, stem + '.framed.png')
    status = render(tool, src, framed, frame_size)
    if status != 'ok':
        return None, status
    by_frame = ssim(grey_of(framed), lo[top:top + frame_size[1], left:left + frame_size[0]])
    lw, lh = lo_box[2] - lo_box[0], lo_box[3] - lo_box[1]
    ow, oh = ours_box[2] - ours_box[0], ours_box[3] - ours_box[1]
    size = (max(1, round(probe_size[0] * lw / ow)), max(1, round(probe_size[1] * lh / oh)))
    size = (min(size[0], 8000), min(size[1], 8000))
    final = os.path.join(work, stem + '.ours.png')
    status = render(tool, src, final, size)
    if status != 'ok':
        return None, status
    ours = grey_of(final)
    box = ink_box(ours)
    if box is None:
        return 0.0, 'we drew nothing at that size'
    ours_crop = ours[box[1]:box[3], box[0]:box[2]]
    lo_crop = lo[lo_box[1]:lo_box[3], lo_box[0]:lo_box[2]]
    Image.fromarray(lo_crop).save(os.path.join(work, stem + '.lo.png'))
    Image.fromarray(ours_crop).save(os.path.join(work, stem + '.ours.png'))
    by_drawing = ssim(ours_crop, lo_crop)
    note = 'by frame %.3f, by drawing %.3f' % (by_frame, by_drawing)
    return max(by_frame, by_drawing), note


def main():
    tool, lo_dir, work, listing = sys.argv[1:5]
    files = [l.strip() for l in open(listing) if l.strip()]
    scores = []
    failures = []
    for src in files:
        stem = os.path.splitext(os.path.basename(src))[0]
        score, note = compare(tool, src, os.path.join(lo_dir, stem + '.png'), work)
        if note in ('hang',) or note.startswith('crash'):
            failures.append((src, note))
        shown = '  n/a ' if score is None else '%.3f' % score
        print('%s  %s  %s' % (shown, src, note), flush=True)
        if score is not None:
            scores.append((score, src))
    if scores:
        values = [s for s, _ in scores]
        low = [f for s, f in scores if s < 0.75]
        print()
        print('files compared: %d   mean SSIM: %.3f   lowest: %.3f   below 0.75: %d' %
              (len(values), sum(values) / len(values), min(values), len(low)))
        for f in low:
            print('  below 0.75: %s' % f)
    print('crashes or hangs: %d' % len(failures))
    for src, note in failures:
        print('  %s: %s' % (src, note))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
