// The profile plot of the selected line marker: the intensity profile
// above, the edge profile with both thresholds below, edge candidates as
// ticks and the chosen edges as lines. The threshold lines can be dragged.

const PAD = { left: 46, right: 8, top: 8, gap: 18, bottom: 22 };
const COLOURS = { intensity: '#5aa0ff', edge: '#ffaa00', rising: '#ff6b6b', falling: '#c77dff', chosen: '#3ddc6b', tick: '#bbbbbb', axis: '#666' };

export function createPlot(canvas, onThreshold) {
  let layout = null, dragging = null;

  const plot = {
    profile: null,
    draw(profile) {
      plot.profile = profile;
      const ctx = canvas.getContext('2d');
      const box = canvas.getBoundingClientRect();
      canvas.width = Math.max(100, Math.floor(box.width));
      canvas.height = Math.max(100, Math.floor(box.height));
      ctx.fillStyle = '#15171b';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      layout = null;
      if (!profile) return;
      const samples = Math.max(profile.intensity.length, profile.edge.length);
      const left = PAD.left, right = canvas.width - PAD.right;
      const h = (canvas.height - PAD.top - PAD.gap - PAD.bottom) / 2;
      const top1 = PAD.top, top2 = PAD.top + h + PAD.gap;
      const sx = (i) => left + (samples > 1 ? i / (samples - 1) : 0.5) * (right - left);
      const upper = panel(ctx, profile.intensity, [], top1, h, left, right, sx, COLOURS.intensity,
                          profile.sobel ? 'no intensity profile: Sobel preprocessing' : 'intensity');
      const guides = [profile.rising_threshold, profile.falling_threshold];
      const lower = panel(ctx, profile.edge, guides, top2, h, left, right, sx, COLOURS.edge, 'edge profile');
      layout = { lower, sx, left, right };
      // Where the threshold lines are, for scripts that drag them.
      canvas.dataset.risingY = lower ? String(lower.sy(profile.rising_threshold)) : '';
      canvas.dataset.fallingY = lower ? String(lower.sy(profile.falling_threshold)) : '';
      if (lower) {
        drawGuide(ctx, lower, left, right, profile.rising_threshold, COLOURS.rising, `rising ≥ ${profile.rising_threshold}`);
        drawGuide(ctx, lower, left, right, profile.falling_threshold, COLOURS.falling, `falling ≤ ${profile.falling_threshold}`);
      }
      for (const e of profile.edges) {
        if (!Number.isFinite(e.position)) continue;
        const x = sx(e.position);
        if (!e.selected) {
          ctx.strokeStyle = COLOURS.tick;
          line(ctx, x, canvas.height - PAD.bottom - 8, x, canvas.height - PAD.bottom);
          continue;
        }
        ctx.strokeStyle = COLOURS.chosen;
        line(ctx, x, PAD.top, x, canvas.height - PAD.bottom);
        ctx.fillStyle = COLOURS.chosen;
        ctx.fillText(`${e.selected} ${e.position.toFixed(3)}`, Math.min(x + 3, right - 90), canvas.height - 6);
      }
      ctx.fillStyle = '#999';
      ctx.fillText('0', left, canvas.height - 6);
      ctx.fillText(String(samples - 1), right - 20, canvas.height - 6);
    },
  };

  const valueAt = (y) => layout.lower.lo + (layout.lower.top + layout.lower.h - y) / layout.lower.h * (layout.lower.hi - layout.lower.lo);
  canvas.addEventListener('pointerdown', (event) => {
    if (!layout || !layout.lower || !plot.profile) return;
    const y = event.offsetY;
    for (const [key, value] of [['MARKER_EDGE_POSI_THRES_', plot.profile.rising_threshold], ['MARKER_EDGE_NEGA_THRES_', plot.profile.falling_threshold]]) {
      if (Math.abs(layout.lower.sy(value) - y) <= 6) {
        dragging = key;
        canvas.setPointerCapture(event.pointerId);
        return;
      }
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!layout || !layout.lower) return;
    if (dragging) {
      onThreshold(dragging, Math.round(valueAt(event.offsetY) * 100) / 100);
      return;
    }
    const near = plot.profile && [plot.profile.rising_threshold, plot.profile.falling_threshold]
      .some((v) => Math.abs(layout.lower.sy(v) - event.offsetY) <= 6);
    canvas.style.cursor = near ? 'ns-resize' : 'default';
  });
  const stop = () => { if (dragging) onThreshold(null); dragging = null; };
  canvas.addEventListener('pointerup', stop);
  canvas.addEventListener('pointercancel', stop);
  return plot;
}

function line(ctx, x0, y0, x1, y1) {
  ctx.beginPath(); ctx.moveTo(x0, y0); ctx.lineTo(x1, y1); ctx.stroke();
}

// One series in its box; the scale includes the guides. Null when there is nothing to draw.
function panel(ctx, series, guides, top, h, left, right, sx, colour, title) {
  ctx.strokeStyle = COLOURS.axis;
  ctx.strokeRect(left, top, right - left, h);
  ctx.font = '11px sans-serif';
  ctx.fillStyle = '#ccc';
  ctx.fillText(title, left + 4, top + 12);
  const finite = series.filter(Number.isFinite);
  if (!finite.length) return null;
  let lo = Math.min(...finite, ...guides), hi = Math.max(...finite, ...guides);
  if (!(hi > lo)) hi = lo + 1;
  const margin = (hi - lo) * 0.08;
  lo -= margin; hi += margin;
  const sy = (v) => top + h - (v - lo) / (hi - lo) * h;
  ctx.fillStyle = '#999';
  ctx.fillText(hi.toPrecision(4), 2, top + 10);
  ctx.fillText(lo.toPrecision(4), 2, top + h);
  if (lo < 0 && hi > 0) { ctx.strokeStyle = COLOURS.axis; line(ctx, left, sy(0), right, sy(0)); }
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  series.forEach((v, i) => (i ? ctx.lineTo(sx(i), sy(v)) : ctx.moveTo(sx(i), sy(v))));
  ctx.stroke();
  ctx.lineWidth = 1;
  return { lo, hi, top, h, sy };
}

function drawGuide(ctx, box, left, right, value, colour, label) {
  ctx.strokeStyle = colour;
  ctx.setLineDash([5, 3]);
  line(ctx, left, box.sy(value), right, box.sy(value));
  ctx.setLineDash([]);
  ctx.fillStyle = colour;
  ctx.fillText(label, right - 110, box.sy(value) + (value >= 0 ? -4 : 12));
}
