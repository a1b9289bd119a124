// The marker layer: where each marker's region lies on the shown image,
// hit-testing of regions and handles, and the drags that draw, move and
// resize them. Regions are stored in the model image's frame; on a source
// image they sit at the found model's top-left.

import { markerNumber } from './recipe.js';

const HANDLE = 5; // half size of a handle, in canvas pixels

export function origin(state) {
  if (state.image === 'model') return { x: 0, y: 0 };
  return state.result && state.result.model_origin ? state.result.model_origin : null;
}

export function region(marker) {
  return {
    left: markerNumber(marker, 'MARKER_ROI_LEFT_'),
    top: markerNumber(marker, 'MARKER_ROI_TOP_'),
    width: markerNumber(marker, 'MARKER_ROI_WIDTH_'),
    height: markerNumber(marker, 'MARKER_ROI_HEIGHT_'),
  };
}

// Screen rectangle of a marker's region, or null when it has no place.
export function screenRect(view, state, index) {
  const o = origin(state);
  if (!o) return null;
  const r = region(state.recipe.markers[index]);
  const a = view.toScreen(r.left + o.x, r.top + o.y);
  return { x: a.x, y: a.y, w: r.width * view.scale, h: r.height * view.scale };
}

export function handles(rect) {
  const { x, y, w, h } = rect;
  return {
    nw: [x, y], n: [x + w / 2, y], ne: [x + w, y], e: [x + w, y + h / 2],
    se: [x + w, y + h], s: [x + w / 2, y + h], sw: [x, y + h], w: [x, y + h / 2],
  };
}

// On a source where the part was found turned: the model frame's points
// placed on the canvas by the pose (origin + Rot(angle) p), and back.
export function turnedFrame(view, state) {
  const m = state.image !== 'model' && state.result && state.result.models[0];
  const o = origin(state);
  if (!m || m.status !== 1 || typeof m.angle !== 'number' || !o) return null;
  const a = m.angle * Math.PI / 180, c = Math.cos(a), s = Math.sin(a);
  return {
    size: m.size,
    // Sets a canvas up so that drawing in the model frame, at the view's
    // scale, lands where toScreen puts it.
    apply: (ctx) => {
      const at = view.toScreen(o.x, o.y);
      ctx.translate(at.x, at.y);
      ctx.rotate(-a);
    },
    toScreen: (x, y) => view.toScreen(o.x + c * x + s * y, o.y - s * x + c * y),
    toImage: (sx, sy) => {
      const p = view.toImage(sx, sy), dx = p.x - o.x, dy = p.y - o.y;
      return { x: c * dx - s * dy, y: s * dx + c * dy };
    },
  };
}

// What is under a canvas point: a handle of the selected marker, else the
// topmost marker (the last drawn).
export function hitTest(view, state, sx, sy) {
  const frame = turnedFrame(view, state);
  if (frame) {
    // Turning keeps distances: test in the model frame at the view's scale.
    const p = frame.toImage(sx, sy);
    const flat = { scale: view.scale, toScreen: (x, y) => ({ x: x * view.scale, y: y * view.scale }) };
    return hitTest(flat, { ...state, image: 'model' }, p.x * view.scale, p.y * view.scale);
  }
  if (state.selected >= 0 && state.selected < state.recipe.markers.length) {
    const rect = screenRect(view, state, state.selected);
    if (rect)
      for (const [name, [hx, hy]] of Object.entries(handles(rect)))
        if (Math.abs(sx - hx) <= HANDLE + 2 && Math.abs(sy - hy) <= HANDLE + 2) return { index: state.selected, part: name };
  }
  for (let i = state.recipe.markers.length - 1; i >= 0; --i) {
    const rect = screenRect(view, state, i);
    if (rect && sx >= rect.x && sx <= rect.x + rect.w && sy >= rect.y && sy <= rect.y + rect.h) return { index: i, part: 'move' };
  }
  return null;
}

// The region after dragging `part` by (dx, dy) image pixels.
export function dragged(start, part, dx, dy) {
  let { left, top, width, height } = start;
  const right = left + width, bottom = top + height;
  if (part === 'move') return { left: left + dx, top: top + dy, width, height };
  let l = left, t = top, r = right, b = bottom;
  if (part.includes('w')) l = Math.min(left + dx, right - 1);
  if (part.includes('e')) r = Math.max(right + dx, left + 1);
  if (part.includes('n')) t = Math.min(top + dy, bottom - 1);
  if (part.includes('s')) b = Math.max(bottom + dy, top + 1);
  return { left: l, top: t, width: r - l, height: b - t };
}

// Attaches the pointer handling to the view's canvas. `hooks` receive the
// gestures: select(index), move(index, region, dragId), create(tool, rect,
// inFrame: the rect in the turned part's frame, else in image pixels of the
// shown image), missed(tool) for a drag beside the image, hover(x, y),
// changed().
export function attachMarkerLayer(view, getState, hooks) {
  const canvas = view.canvas;
  let drag = null, dragCount = 0, band = null;

  const point = (event) => {
    const box = canvas.getBoundingClientRect();
    return { sx: event.clientX - box.left, sy: event.clientY - box.top };
  };

  canvas.addEventListener('pointerdown', (event) => {
    const { sx, sy } = point(event);
    const state = getState();
    canvas.setPointerCapture(event.pointerId);
    if (event.button === 1 || event.button === 2 || event.shiftKey) {
      drag = { kind: 'pan', sx, sy };
      return;
    }
    if (event.button !== 0) return;
    if (state.tool !== 'select') {
      // A new marker is drawn in the part's own frame, turned with the part
      // where it is; the model is taught on the source as it stands.
      const frame = state.tool === 'model' ? null : turnedFrame(view, state);
      const toFrame = frame ? frame.toImage : (x, y) => view.toImage(x, y);
      const p = toFrame(sx, sy);
      band = { tool: state.tool, x0: p.x, y0: p.y, x1: p.x, y1: p.y, toFrame, inFrame: !!frame,
               bounds: frame ? frame.size : { width: view.width, height: view.height } };
      return;
    }
    const hit = hitTest(view, state, sx, sy);
    if (!hit) {
      drag = { kind: 'pan', sx, sy };
      return;
    }
    hooks.select(hit.index);
    // Regions move in the model frame, turned with the part where it is.
    const frame = turnedFrame(view, state);
    const toFrame = frame ? frame.toImage : (x, y) => view.toImage(x, y);
    drag = { kind: 'marker', index: hit.index, part: hit.part, start: region(state.recipe.markers[hit.index]),
             p0: toFrame(sx, sy), toFrame, id: ++dragCount };
  });

  canvas.addEventListener('pointermove', (event) => {
    const { sx, sy } = point(event);
    const p = view.toImage(sx, sy);
    hooks.hover(Math.floor(p.x), Math.floor(p.y));
    if (band) {
      const f = band.toFrame(sx, sy);
      band.x1 = f.x;
      band.y1 = f.y;
      hooks.changed();
    } else if (drag && drag.kind === 'pan') {
      view.pan(sx - drag.sx, sy - drag.sy);
      drag.sx = sx;
      drag.sy = sy;
      hooks.changed();
    } else if (drag && drag.kind === 'marker') {
      const f = drag.toFrame(sx, sy);
      const dx = Math.round(f.x - drag.p0.x), dy = Math.round(f.y - drag.p0.y);
      if (dx || dy || drag.moved) {
        drag.moved = true;
        hooks.move(drag.index, dragged(drag.start, drag.part, dx, dy), drag.id);
      }
    } else {
      const hit = hitTest(view, getState(), sx, sy);
      canvas.style.cursor = getState().tool !== 'select' ? 'crosshair'
        : !hit ? 'grab' : hit.part === 'move' ? 'move' : `${hit.part}-resize`;
    }
  });

  const finish = () => {
    if (band) {
      const whole = bandRect(band);
      const { tool, inFrame, bounds } = band;
      band = null;
      // What lies on the image of a drag; a click is no drag and keeps the tool.
      const rect = clipped(whole, bounds.width, bounds.height);
      if (whole.width < 3 || whole.height < 3) hooks.changed();
      else if (rect.width >= 3 && rect.height >= 3) hooks.create(tool, rect, inFrame);
      else hooks.missed(tool);
    }
    if (drag && drag.kind === 'marker') hooks.dragEnd();
    drag = null;
  };
  canvas.addEventListener('pointerup', finish);
  canvas.addEventListener('pointercancel', finish);
  canvas.addEventListener('lostpointercapture', finish);
  canvas.addEventListener('pointerleave', () => hooks.hover(-1, -1));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const { sx, sy } = point(event);
    view.zoomAt(sx, sy, Math.exp(-event.deltaY * 0.0015));
    hooks.changed();
  }, { passive: false });

  return { band: () => (band ? { ...bandRect(band), inFrame: band.inFrame } : null),
           bandTool: () => (band ? band.tool : null) };
}

function clipped(rect, width, height) {
  const left = Math.max(0, rect.left), top = Math.max(0, rect.top);
  const right = Math.min(width, rect.left + rect.width), bottom = Math.min(height, rect.top + rect.height);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

function bandRect(band) {
  const left = Math.round(Math.min(band.x0, band.x1)), top = Math.round(Math.min(band.y0, band.y1));
  const right = Math.round(Math.max(band.x0, band.x1)), bottom = Math.round(Math.max(band.y0, band.y1));
  return { left, top, width: right - left, height: bottom - top };
}
