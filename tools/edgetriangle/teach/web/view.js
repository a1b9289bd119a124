// The image view: one transform (scale and offset) from image pixels to
// canvas pixels; the image and the overlay are drawn through it.

export function createView(canvas) {
  const view = {
    canvas,
    scale: 1, ox: 0, oy: 0, fitted: true,
    bitmap: null, pixels: null, width: 0, height: 0, channels: 1,
    toImage: (sx, sy) => ({ x: (sx - view.ox) / view.scale, y: (sy - view.oy) / view.scale }),
    toScreen: (x, y) => ({ x: x * view.scale + view.ox, y: y * view.scale + view.oy }),
  };

  // The drawing follows the shown size of the canvas: a fitted image is
  // fitted again, else the image stays centred where it was.
  view.resize = () => {
    const box = canvas.parentElement.getBoundingClientRect();
    const width = Math.max(50, Math.floor(box.width)), height = Math.max(50, Math.floor(box.height));
    if (width === canvas.width && height === canvas.height) return false;
    view.ox += (width - canvas.width) / 2;
    view.oy += (height - canvas.height) / 2;
    canvas.width = width;
    canvas.height = height;
    if (view.fitted) view.fit();
    return true;
  };

  // Calls `redraw` whenever the panels around the view change its size.
  view.observe = (redraw) => {
    new ResizeObserver(() => { if (view.resize()) redraw(); }).observe(canvas.parentElement);
  };

  view.fit = () => {
    view.fitted = true;
    if (!view.width) return;
    view.scale = Math.min(canvas.width / view.width, canvas.height / view.height) * 0.98;
    view.ox = (canvas.width - view.width * view.scale) / 2;
    view.oy = (canvas.height - view.height * view.scale) / 2;
  };

  view.oneToOne = () => view.zoomAt(canvas.width / 2, canvas.height / 2, 1 / view.scale);

  view.zoomAt = (sx, sy, factor) => {
    view.fitted = false;
    const scale = Math.min(64, Math.max(0.05, view.scale * factor));
    const p = view.toImage(sx, sy);
    view.scale = scale;
    view.ox = sx - p.x * scale;
    view.oy = sy - p.y * scale;
  };

  view.pan = (dx, dy) => { view.fitted = false; view.ox += dx; view.oy += dy; };

  // The bitmap to draw and its pixels (for the grey value under the cursor).
  view.setImage = async (blob, keepTransform) => {
    const bitmap = await createImageBitmap(blob);
    const scratch = document.createElement('canvas');
    scratch.width = bitmap.width;
    scratch.height = bitmap.height;
    const context = scratch.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    view.pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const resized = bitmap.width !== view.width || bitmap.height !== view.height;
    view.bitmap = bitmap;
    view.width = bitmap.width;
    view.height = bitmap.height;
    if (resized || !keepTransform) view.fit();
  };

  // The value under an image position as text: grey, or R G B.
  view.valueAt = (x, y) => {
    if (!view.pixels || x < 0 || y < 0 || x >= view.width || y >= view.height) return null;
    const i = (y * view.width + x) * 4;
    const [r, g, b] = [view.pixels[i], view.pixels[i + 1], view.pixels[i + 2]];
    return r === g && g === b ? `${r}` : `${r} ${g} ${b}`;
  };

  view.draw = (overlay) => {
    const ctx = canvas.getContext('2d');
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#1b1d22';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    // The transform, for scripts that drive the page by image coordinates.
    Object.assign(canvas.dataset, { scale: view.scale, ox: view.ox, oy: view.oy });
    if (!view.bitmap) return;
    ctx.imageSmoothingEnabled = view.scale < 1;
    ctx.setTransform(view.scale, 0, 0, view.scale, view.ox, view.oy);
    ctx.drawImage(view.bitmap, 0, 0);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    if (overlay) overlay(ctx, view);
  };

  return view;
}
