// The side panels: marker list, the selected marker's fields, the model's
// fields, formulas, lint findings and the table over all images. Panels are
// rebuilt when their structure changes; a field being typed in keeps focus.

import { MARKER_FIELDS, MODEL_FIELDS } from './fields.js';
import { markerNumber, number } from './recipe.js';
import { markerLabel } from './overlay.js';

const el = (tag, props = {}, ...children) => {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k === 'dataset') Object.assign(node.dataset, v);
    else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
    else if (k in node) node[k] = v;
    else node.setAttribute(k, v);
  }
  for (const c of children) node.append(c);
  return node;
};
export { el };

const KINDS = ['line', 'circle', 'ellipse'];

// A real number as the page shows it: the shortest text of the same value,
// so that a file's "1.00000000" reads as the "1" that was typed.
const shownNumber = (text) => (text.trim() !== '' && Number.isFinite(Number(text)) ? String(Number(text)) : text);

// Fields of one record as labelled controls. `onChange(key, text)`; a
// focused control keeps what is typed in it unless `force`.
function fieldRows(container, signature, fields, record, onChange, force) {
  if (container.dataset.signature !== signature) {
    container.replaceChildren();
    container.dataset.signature = signature;
    for (const f of fields) {
      let control;
      if (f.control === 'choice') {
        control = el('select', { dataset: { key: f.key } },
          ...f.options.map(([value, text]) => el('option', { value: String(value), textContent: `${value}: ${text}` })));
      } else {
        control = el('input', { type: 'number', step: String(f.step), dataset: { key: f.key } });
        if (f.min !== undefined) control.min = String(f.min);
        if (f.max !== undefined) control.max = String(f.max);
      }
      control.addEventListener('input', () => {
        // A number being typed ("-", "1e") is no number yet: keep the last one.
        const partial = f.control === 'number' && (control.value === '' || control.validity.badInput);
        control.classList.toggle('invalid', partial);
        if (!partial) onChange(f.key, control.value);
      });
      const range = f.control === 'number' && f.min !== undefined ? ` (${f.min} to ${f.max})` : '';
      container.append(el('label', { className: 'field', title: f.key + 'NN' },
        el('span', { className: 'name', textContent: f.name }), control,
        el('span', { className: 'meaning', textContent: f.meaning + range })));
    }
  }
  for (const control of container.querySelectorAll('[data-key]')) {
    if (control === document.activeElement && !force) continue;
    const f = fields.find((x) => x.key === control.dataset.key);
    const text = record[f.key] !== undefined ? record[f.key] : String(f.value);
    const shown = f.control === 'choice' ? String(number(record, f)) : f.real ? shownNumber(text) : text;
    // Rewriting an equal number would move the caret of a field being typed in.
    if (control !== document.activeElement || Number(control.value) !== Number(shown) || control.value === '')
      control.value = shown;
    const known = f.control !== 'choice' || f.options.some(([v]) => String(v) === control.value);
    control.classList.toggle('invalid', !known);
  }
}

// Beside a result: why it failed or was not refined, or a contour's fit.
function noteOf(result) {
  if (!result) return '';
  if (result.reason) return ` — ${result.reason}`;
  if (result.subpixel_reason) return ` — whole-pixel centre: ${result.subpixel_reason}`;
  if (typeof result.residual === 'number') {
    return ` — residual ${result.residual.toFixed(3)} px, ${result.points_used} points used, ${result.points_rejected} rejected`;
  }
  return '';
}

const fixed4 = (v) => v.toFixed(4);

// A marker's value on the measurement plane, worded as the command's table
// words it; '' when the server runs without a calibration.
function planeLabel(result, unit) {
  if (!result || !('mm' in result)) return '';
  const p = result.mm;
  if (!p) return result.mm_reason ? `${unit} none: ${result.mm_reason}` : '';
  if (result.type === 'line') return `length ${fixed4(p.length)} ${unit}`;
  if (result.type === 'circle') return `radius ${fixed4(p.radius)} ${unit}`;
  return `axes ${fixed4(p.axes[0])} x ${fixed4(p.axes[1])} ${unit}`;
}

const titlePlane = (text) => (text ? ` (${text})` : '');

export function renderMarkers(root, state, act) {
  const list = root.querySelector('#marker-list');
  const unit = (state.images && state.images.plane_unit) || 'mm';
  const rows = state.recipe.markers.map((marker, i) => {
    const result = state.result && state.result.markers[i];
    return { kind: KINDS[markerNumber(marker, 'MARKER_MEASURE_TYPE_')] || 'unknown', label: markerLabel(result),
             plane: planeLabel(result, unit), planeFailed: !!result && result.mm === null, failed: !!result && result.status !== 1, selected: i === state.selected };
  });
  // Rebuilt only when it shows something else, so that a click is not lost to a redraw.
  const signature = JSON.stringify(rows);
  if (list.dataset.signature !== signature) {
    list.dataset.signature = signature;
    list.replaceChildren(...rows.map((row, i) =>
      el('li', { className: `marker-item${row.selected ? ' selected' : ''}${row.failed ? ' failed' : ''}`,
                 dataset: { index: String(i) }, onclick: () => act.select(i) },
        el('span', { className: 'number', textContent: String(i + 1) }),
        el('span', { className: 'kind', textContent: row.kind }),
        el('span', { className: 'value', textContent: row.label }),
        ...(row.plane ? [el('span', { className: `plane${row.planeFailed ? ' failed' : ''}`, textContent: row.plane })] : []))));
  }
  const fields = root.querySelector('#marker-fields');
  const marker = state.recipe.markers[state.selected];
  const result = state.result && state.result.markers[state.selected];
  root.querySelector('#marker-title').textContent = marker ? `Marker ${state.selected + 1}${titlePlane(planeLabel(result, unit))}${noteOf(result)}` : 'Marker (none selected)';
  if (!marker) {
    fields.replaceChildren();
    fields.dataset.signature = '';
    return;
  }
  const kind = markerNumber(marker, 'MARKER_MEASURE_TYPE_');
  const shown = MARKER_FIELDS.filter((f) => f.kinds.includes(kind) || (state.showStored && !f.kinds.length));
  fieldRows(fields, `marker/${state.selected}/${kind}/${state.showStored}`, shown, marker,
            (key, text) => act.setField('markers', state.selected, key, text), state.refreshFields);
}

// A model searched over angle reports the angle it was found at.
const turn = (model) => (typeof model.angle === 'number' ? `, ${model.angle.toFixed(2)}°` : '');

export function renderModel(root, state, act) {
  const fields = root.querySelector('#model-fields');
  const model = state.recipe.models[0];
  const score = root.querySelector('#model-score');
  const found = state.result && state.image !== 'model' && state.result.models[0];
  score.textContent = !found ? (state.image === 'model' ? '(on the model image: no search)' : '')
    : `${found.status_text}${found.score !== null ? `, score ${found.score.toFixed(4)}` : ''}${turn(found)}${noteOf(found)}`;
  score.classList.toggle('failed', !!found && found.status !== 1);
  if (!model) {
    fields.replaceChildren(el('p', { textContent: 'no model in the recipe' }));
    fields.dataset.signature = '';
    return;
  }
  const pyramid = number(model, MODEL_FIELDS[0]) === 1;
  const shown = MODEL_FIELDS.filter((f) => (!f.pyramid || pyramid) && (!f.stored || state.showStored));
  fieldRows(fields, `model/${pyramid}/${state.showStored}`, shown, model,
            (key, text) => act.setField('models', 0, key, text), state.refreshFields);
}

export function renderFormulas(root, state, act) {
  const list = root.querySelector('#formula-list');
  const signature = `formulas/${state.recipe.formulas.length}`;
  if (list.dataset.signature !== signature) {
    list.dataset.signature = signature;
    list.replaceChildren(...state.recipe.formulas.map((_, i) => el('li', { className: 'formula', dataset: { index: String(i) } },
      el('input', { className: 'formula-name', placeholder: 'name', oninput: (e) => act.setField('formulas', i, 'FORMULA_RESULT_NAME_', e.target.value) }),
      el('input', { className: 'formula-text', placeholder: '([%1_S]-[%1_F])*0.5', oninput: (e) => act.setField('formulas', i, 'FORMULA_FORMULATION_', e.target.value) }),
      el('button', { textContent: '✕', title: 'Delete the formula', onclick: () => act.deleteFormula(i) }),
      el('div', { className: 'readable' }),
      el('div', { className: 'formula-value' }),
      el('div', { className: 'formula-value-mm' }))));
  }
  state.recipe.formulas.forEach((formula, i) => {
    const item = list.children[i];
    const name = item.querySelector('.formula-name'), text = item.querySelector('.formula-text');
    if (name !== document.activeElement || state.refreshFields) name.value = formula.FORMULA_RESULT_NAME_ || '';
    if (text !== document.activeElement || state.refreshFields) text.value = formula.FORMULA_FORMULATION_ || '';
    // A formula not yet written has nothing to report.
    const empty = !(formula.FORMULA_FORMULATION_ || '').trim();
    const check = empty ? null : state.formulaChecks[i];
    const readable = item.querySelector('.readable');
    readable.textContent = !check ? '' : check.ok ? numberedFromOne(check.readable)
      : check.problem || 'a reference is malformed or names no marker';
    readable.classList.toggle('failed', !!check && !check.ok);
    const result = !empty && state.result && state.result.formulas[i];
    const value = item.querySelector('.formula-value');
    value.textContent = !result ? '' : result.status === 1 ? `= ${result.value.toFixed(6)}` : result.status_text;
    value.classList.toggle('failed', !!result && result.status !== 1);
    const plane = item.querySelector('.formula-value-mm');
    const onPlane = !!result && result.status === 1 && 'value_mm' in result;
    plane.textContent = !onPlane ? '' : result.value_mm === null ? 'on the plane: none' : `on the plane ${result.value_mm.toFixed(6)}`;
    plane.classList.toggle('failed', onPlane && result.value_mm === null);
  });
}

// The library's readable form counts markers from 0; the page counts them
// from 1, as formulas reference them.
const numberedFromOne = (readable) =>
  readable.replace(/(^|[^\w.])(\d+)(_(?:First|Second|Center|Length|CenterX|CenterY))\b/g,
                   (_, before, index, quantity) => `${before}${Number(index) + 1}${quantity}`);

export function renderLint(root, state) {
  const list = root.querySelector('#lint-list');
  list.replaceChildren(...(state.lint.length ? state.lint : [{ line: 0, message: 'no findings' }]).map((f) =>
    el('li', { textContent: f.line > 0 ? `line ${f.line}: ${f.message}` : f.message })));
}

const stats = (values) => {
  const v = values.filter(Number.isFinite);
  if (!v.length) return null;
  const mean = v.reduce((a, b) => a + b, 0) / v.length;
  const sd = v.length > 1 ? Math.sqrt(v.reduce((a, b) => a + (b - mean) ** 2, 0) / (v.length - 1)) : 0;
  return { mean, sd, min: Math.min(...v), max: Math.max(...v) };
};

// Image by measurement: marker values, then formula values.
export function renderAll(root, state, act) {
  const box = root.querySelector('#all');
  const table = root.querySelector('#all-table');
  const progress = root.querySelector('#all-progress');
  if (!state.all) { box.hidden = true; return; }
  box.hidden = false;
  const signature = `${state.all.id}/${state.all.done}`;
  if (table.dataset.signature === signature) return;
  table.dataset.signature = signature;
  progress.textContent = state.all.done < state.all.total ? `inspecting ${state.all.done} of ${state.all.total}…`
    : `${state.all.total} images inspected`;
  const QUANTITY = ['length', 'radius', 'major axis'];
  const columns = [
    ...state.recipe.markers.map((m, i) => ({
      head: `marker ${i + 1} ${QUANTITY[markerNumber(m, 'MARKER_MEASURE_TYPE_')] || ''}`.trim(), get: (r) => r.markers[i] })),
    ...state.recipe.formulas.map((f, i) => ({ head: f.FORMULA_RESULT_NAME_ || `formula ${i + 1}`, get: (r) => r.formulas[i] })),
  ];
  const cell = (record) => {
    if (!record) return el('td', { className: 'failed', textContent: '–' });
    if (record.status !== 1) return el('td', { className: 'failed', textContent: record.status_text });
    return el('td', { textContent: record.value.toFixed(4) });
  };
  const head = el('tr', {}, el('th', { textContent: 'image' }), el('th', { textContent: 'model score' }),
    ...columns.map((c) => el('th', { textContent: c.head })));
  const rows = state.all.rows.map((r, n) => {
    if (!r) return el('tr', {}, el('td', { textContent: String(n) }), el('td', { colSpan: columns.length + 1, textContent: '…' }));
    const model = r.models[0];
    return el('tr', { className: 'all-row', dataset: { image: String(n) }, onclick: () => act.showImage(n) },
      el('td', { textContent: `${n}: ${r.source.split('/').pop()}` }),
      r.error ? el('td', { className: 'failed', colSpan: columns.length + 1, textContent: r.error })
        : el('td', { className: model && model.status === 1 ? '' : 'failed', textContent: model && model.score !== null ? model.score.toFixed(4) + turn(model) : (model ? model.status_text : '–') }),
      ...(r.error ? [] : columns.map((c) => cell(c.get(r)))));
  });
  const summary = ['mean', 'sd', 'min', 'max'].map((name) => el('tr', { className: 'stat' },
    el('td', { textContent: name === 'sd' ? 'std. dev.' : name }), el('td'),
    ...columns.map((c) => {
      const s = stats(state.all.rows.filter((r) => r && !r.error).map((r) => {
        const rec = c.get(r);
        return rec && rec.status === 1 ? rec.value : NaN;
      }));
      return el('td', { textContent: s ? s[name].toFixed(4) : '–' });
    })));
  table.replaceChildren(el('thead', {}, head), el('tbody', {}, ...rows), el('tfoot', {}, ...summary));
}
