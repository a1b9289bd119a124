"""Variants of the rendered sample part for trying the batch and the report:
the source image shifted by random sub-pixel offsets, with sensor noise,
and every 25th part defective (the vertical bar 1.5 px too wide).

    /usr/bin/python3 examples/render_variants.py SAMPLE_DIR OUT_DIR [COUNT] [SEED]

SAMPLE_DIR holds render_sample's source.png; OUT_DIR gets part0000.png ...
and truth.csv (image, shift x, shift y, defective).
"""

import csv
import os
import sys

import numpy as np

import edgetriangle as et

# The vertical bar in the source image (render_sample: model frame + 173, 121).
BAR_RIGHT, BAR_TOP, BAR_BOTTOM = 173 + 72.8, 121 + 18.0, 121 + 110.0
WIDER = 1.5


def widen_bar(pixels: np.ndarray) -> None:
    """Moves the bar's right edge out by WIDER pixels: each column gains the
    part of [right edge, right edge + WIDER] it covers, as bar brightness."""
    rows = slice(int(np.ceil(BAR_TOP)) + 2, int(BAR_BOTTOM) - 2)
    right = int(BAR_RIGHT)
    bright = np.median(pixels[rows, right - 8:right - 3], axis=1)
    dark = np.median(pixels[rows, right + 5:right + 10], axis=1)
    for column in range(right, int(np.ceil(BAR_RIGHT + WIDER)) + 1):
        extra = max(0.0, min(column + 1, BAR_RIGHT + WIDER) - max(column, BAR_RIGHT))
        pixels[rows, column] += extra * (bright - dark)


def shift(pixels: np.ndarray, dx: float, dy: float) -> np.ndarray:
    """Shifts by a fraction of a pixel through the Fourier transform (exact
    for band-limited content; the edges of the scene wrap, far from the part)."""
    h, w = pixels.shape
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.fftfreq(w)[None, :]
    phase = np.exp(-2j * np.pi * (fx * dx + fy * dy))
    return np.real(np.fft.ifft2(np.fft.fft2(pixels) * phase))


def main(argv) -> int:
    if len(argv) not in (3, 4, 5):
        print(__doc__.strip().splitlines()[-4], file=sys.stderr)
        return 2
    sample, out = argv[1], argv[2]
    count = int(argv[3]) if len(argv) > 3 else 300
    rng = np.random.default_rng(int(argv[4]) if len(argv) > 4 else 2026)
    source = et.Image.load(os.path.join(sample, "source.png")).to_numpy().astype(np.float64)
    if source.ndim != 2:
        source = source[..., 0]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "truth.csv"), "w", newline="") as f:
        truth = csv.writer(f, lineterminator="\n")
        truth.writerow(["image", "shift_x", "shift_y", "defective"])
        for i in range(count):
            pixels = source.copy()
            defective = i % 25 == 12
            if defective:
                widen_bar(pixels)
            dx, dy = rng.uniform(-3, 3, size=2)
            pixels = shift(pixels, dx, dy) + rng.normal(0, 1.5, size=pixels.shape)
            name = f"part{i:04d}.png"
            image = np.clip(np.rint(pixels), 0, 255).astype(np.uint8)
            et.Image.from_numpy(image).save(os.path.join(out, name))
            truth.writerow([name, f"{dx:.4f}", f"{dy:.4f}", int(defective)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
