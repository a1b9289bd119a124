// Draws the found model, every marker's region and window, and what the
// library measured there, over the image view.

import { origin, region, screenRect, handles, turnedFrame } from './markers.js';
import { markerNumber } from './recipe.js';

const GOOD = '#3ddc6b', BAD = '#ff4d4d', EDGE = '#ffd23f', MODEL = '#3ad7ff', SELECTED = '#ffffff';

export function markerLabel(result) {
  if (!result) return '';
  if (result.status !== 1) return result.status_text;
  if (result.type === 'line') return `length ${result.length.toFixed(3)}`;
  if (result.type === 'circle') return `radius ${result.radius.toFixed(3)}`;
  return `axes ${result.axes.major.toFixed(2)} x ${result.axes.minor.toFixed(2)}, ${result.angle.toFixed(1)}°`;
}

// Labels sit on a dark backdrop, each where it covers no label drawn before
// it: above its box, further up, or below.
const LABEL_HEIGHT = 16;

function placeLabel(ctx, placed, text, x, top, bottom, colour) {
  const width = ctx.measureText(text).width + 6;
  const overlaps = (y) => placed.some((p) => x < p.x + p.w && p.x < x + width && y < p.y + p.h && p.y < y + LABEL_HEIGHT);
  const candidates = [];
  for (let step = 0; step < 6; ++step) candidates.push(top - 2 - LABEL_HEIGHT * (step + 1));
  candidates.push(bottom + 2, bottom + 2 + LABEL_HEIGHT);
  const y = candidates.find((c) => !overlaps(c)) ?? candidates[0];
  placed.push({ x, y, w: width, h: LABEL_HEIGHT });
  ctx.fillStyle = 'rgba(10, 12, 16, 0.78)';
  ctx.fillRect(x, y, width, LABEL_HEIGHT);
  ctx.fillStyle = colour;
  ctx.textBaseline = 'middle';
  ctx.fillText(text, x + 3, y + LABEL_HEIGHT / 2 + 0.5);
  ctx.textBaseline = 'alphabetic';
}

export function drawOverlay(ctx, view, state, band) {
  const result = state.result;
  const o = origin(state);
  const partFrame = turnedFrame(view, state);
  const placed = [];
  ctx.lineWidth = 1.5;
  ctx.font = '12px sans-serif';

  if (result && state.image !== 'model')
    for (const model of result.models) {
      if (!model.rect) continue;
      if (typeof model.angle === 'number' && model.size) {
        drawTurnedModel(ctx, view, model);
        continue;
      }
      const a = view.toScreen(model.rect.left, model.rect.top);
      const b = view.toScreen(model.rect.right, model.rect.bottom);
      ctx.strokeStyle = model.status === 1 ? MODEL : BAD;
      ctx.strokeRect(a.x, a.y, b.x - a.x, b.y - a.y);
      placeLabel(ctx, placed, `model ${model.index}: ${model.status_text} (score ${model.score.toFixed(4)})`, a.x, a.y, b.y,
                 ctx.strokeStyle);
    }

  if (!o && result) {
    ctx.fillStyle = BAD;
    ctx.font = '15px sans-serif';
    ctx.fillText('the model was not found: markers cannot be placed on this image', 12, 22);
  } else if (o && partFrame) {
    // The part turned: its markers drawn in the model frame, the canvas
    // placed by the pose.
    ctx.save();
    partFrame.apply(ctx);
    const frame = { scale: view.scale, toScreen: (x, y) => ({ x: x * view.scale, y: y * view.scale }) };
    const inFrame = { ...state, image: 'model' };
    const placedInFrame = [];
    state.recipe.markers.forEach((marker, i) => drawMarker(ctx, frame, inFrame, i, marker, { x: 0, y: 0 }, placedInFrame));
    ctx.restore();
  } else if (o) {
    state.recipe.markers.forEach((marker, i) => drawMarker(ctx, view, state, i, marker, o, placed));
  }
  // Where the labels are, for scripts that read the view.
  ctx.canvas.dataset.labels = JSON.stringify(placed.map((p) => [p.x, p.y, p.w, p.h].map(Math.round)));

  if (band) {
    ctx.save();
    if (band.inFrame && partFrame) partFrame.apply(ctx);
    const a = band.inFrame && partFrame ? { x: band.left * view.scale, y: band.top * view.scale }
                                        : view.toScreen(band.left, band.top);
    ctx.setLineDash([6, 4]);
    ctx.strokeStyle = state.tool === 'model' ? MODEL : SELECTED;
    ctx.strokeRect(a.x, a.y, band.width * view.scale, band.height * view.scale);
    ctx.restore();
  }
}

// The model rectangle turned by the found angle about the found centre.
function drawTurnedModel(ctx, view, model) {
  const c = view.toScreen(model.center.x, model.center.y);
  ctx.save();
  ctx.translate(c.x, c.y);
  ctx.rotate(-model.angle * Math.PI / 180);
  ctx.strokeStyle = model.status === 1 ? MODEL : BAD;
  const w = model.size.width * view.scale, h = model.size.height * view.scale;
  ctx.strokeRect(-w / 2, -h / 2, w, h);
  ctx.beginPath(); ctx.moveTo(0, 0); ctx.lineTo(w / 4, 0); ctx.stroke();
  ctx.fillStyle = ctx.strokeStyle;
  ctx.fillText(`model ${model.index}: ${model.status_text} (score ${model.score.toFixed(4)}, ${model.angle.toFixed(2)}°)`,
               -w / 2 + 3, -h / 2 - 5);
  ctx.restore();
}

function drawMarker(ctx, view, state, i, marker, o, placed) {
  const rect = screenRect(view, state, i);
  const r = region(marker);
  const result = state.result && state.result.markers[i];
  const measured = result && result.status === 1;
  const colour = !result ? '#aaaaaa' : measured ? GOOD : BAD;
  const selected = i === state.selected;

  // The window the library really measures, as the server gave it: still
  // this region's while it starts and ends where the region does and is at
  // most 4 columns wider (the server's widths are multiples of 4).
  const window = state.windows && state.windows[i];
  if (window && window.left === r.left && window.top === r.top && window.height === r.height
      && window.width > r.width && window.width - r.width <= 4) {
    ctx.setLineDash([3, 3]);
    ctx.strokeStyle = 'rgba(255,255,255,0.45)';
    ctx.lineWidth = 1;
    ctx.strokeRect(rect.x, rect.y, window.width * view.scale, rect.h);
    ctx.setLineDash([]);
  }
  ctx.lineWidth = selected ? 2.5 : 1.5;
  ctx.strokeStyle = colour;
  ctx.strokeRect(rect.x, rect.y, rect.w, rect.h);

  ctx.font = selected ? 'bold 13px sans-serif' : '12px sans-serif';
  placeLabel(ctx, placed, `${i + 1} ${markerLabel(result)}`, rect.x, rect.y, rect.y + rect.h, colour);

  if (measured) drawMeasurement(ctx, view, marker, result, o, r);

  if (selected) {
    ctx.fillStyle = SELECTED;
    for (const [hx, hy] of Object.values(handles(rect))) ctx.fillRect(hx - 4, hy - 4, 8, 8);
  }
}

function drawMeasurement(ctx, view, marker, result, o, r) {
  const frame = result.model_frame;
  const at = (p) => view.toScreen(p.x + o.x, p.y + o.y);
  ctx.lineWidth = 2;
  if (result.type === 'line') {
    const alongX = markerNumber(marker, 'MARKER_EDGE_DIRECTION_') === 1;
    ctx.strokeStyle = EDGE;
    for (const p of [frame.first, frame.second]) {
      ctx.beginPath();
      if (alongX) {
        const a = view.toScreen(p.x + o.x, r.top + o.y), b = view.toScreen(p.x + o.x, r.top + r.height + o.y);
        ctx.moveTo(a.x, a.y); ctx.lineTo(b.x, b.y);
      } else {
        const a = view.toScreen(r.left + o.x, p.y + o.y), b = view.toScreen(r.left + r.width + o.x, p.y + o.y);
        ctx.moveTo(a.x, a.y); ctx.lineTo(b.x, b.y);
      }
      ctx.stroke();
    }
    const a = at(frame.first), b = at(frame.second);
    ctx.strokeStyle = GOOD;
    ctx.beginPath(); ctx.moveTo(a.x, a.y); ctx.lineTo(b.x, b.y); ctx.stroke();
  } else {
    const c = at(frame.center);
    ctx.strokeStyle = EDGE;
    ctx.beginPath();
    if (result.type === 'circle') ctx.arc(c.x, c.y, result.radius * view.scale, 0, 2 * Math.PI);
    else ctx.ellipse(c.x, c.y, result.axes.major / 2 * view.scale, result.axes.minor / 2 * view.scale,
                     result.angle * Math.PI / 180, 0, 2 * Math.PI);
    ctx.stroke();
    ctx.fillStyle = EDGE;
    ctx.fillRect(c.x - 2, c.y - 2, 4, 4);
  }
}
