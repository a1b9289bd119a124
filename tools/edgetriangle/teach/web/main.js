// Wires the page: loads the recipe and images, turns gestures into named
// actions, re-measures after every change and redraws from the state.

import { api } from './api.js';
import { state, actions, canUndo, canRedo, endMerge } from './state.js';
import { parseRecipe, recipeText, markerNumber } from './recipe.js';
import { createView } from './view.js';
import { attachMarkerLayer } from './markers.js';
import { drawOverlay } from './overlay.js';
import { createPlot } from './plot.js';
import { renderMarkers, renderModel, renderFormulas, renderLint, renderAll, el } from './panels.js';

const $ = (selector) => document.querySelector(selector);
const view = createView($('#view'));
const blobs = new Map(); // image -> PNG, fetched once
let shownImage = null, lastPut = null, putRevision = null, generation = 0, pending = false, measuring = false;

// `kind`: true or 'failed' for a failure, 'warn' for a warning.
function say(text, kind = '') {
  state.message = text;
  state.messageKind = kind === true ? 'failed' : kind || '';
  showMessage();
}

function showMessage() {
  const box = $('#message');
  box.textContent = state.message;
  box.classList.toggle('failed', state.messageKind === 'failed');
  box.classList.toggle('warn', state.messageKind === 'warn');
}

const HINTS = {
  line: 'Drag across the edges to draw a line marker (Esc: back to selecting)',
  circle: 'Drag a box around the circle to draw a circle marker (Esc: back to selecting)',
  ellipse: 'Drag a box around the ellipse to draw an ellipse marker (Esc: back to selecting)',
  model: 'Drag around the part to cut a new model from this image (Esc: back to selecting)',
};

function render() {
  view.draw((ctx) => drawOverlay(ctx, view, state, layer.band()));
  renderMarkers(document, state, act);
  renderModel(document, state, act);
  renderFormulas(document, state, act);
  renderLint(document, state);
  renderAll(document, state, act);
  state.refreshFields = false;
  // Only a line marker has a profile to plot.
  $('#plot').hidden = !state.profile;
  plot.draw(state.profile);
  $('#profile-note').textContent = state.profileError;
  showMessage();
  $('#hint').textContent = HINTS[state.tool] || '';
  $('#hint').hidden = !HINTS[state.tool];
  $('#undo').disabled = !canUndo();
  $('#redo').disabled = !canRedo();
  const dirty = recipeText(state.recipe) !== state.savedText;
  $('#save').classList.toggle('dirty', dirty);
  document.title = `${dirty ? '• ' : ''}EdgeTriangle teach`;
  for (const button of document.querySelectorAll('[data-tool]')) button.classList.toggle('active', button.dataset.tool === state.tool);
}

// Re-measures the shown image with the current recipe; changes that arrive
// meanwhile are folded into one more run.
async function measure(retry = 0) {
  if (measuring) { pending = true; return; }
  measuring = true;
  const started = performance.now();
  const mine = ++generation;
  try {
    const text = recipeText(state.recipe);
    let putMs = null;
    if (text !== lastPut) {
      const put = await api.putRecipe(text);
      lastPut = text;
      putRevision = put.value.revision;
      putMs = put.serverMs;
      state.lint = put.value.lint;
      state.formulaChecks = put.value.formulas;
      state.windows = put.value.windows;
    }
    const which = state.image;
    const inspected = await api.inspect(which);
    if (mine !== generation || which !== state.image) return;
    // Another tab wrote its recipe in between: write ours again (the last
    // write wins), and say so.
    if (inspected.revision !== putRevision && retry < 2) {
      lastPut = null;
      pending = true;
      say('another page replaced the recipe on the server: this page has written its own back '
          + '(the last write wins); reload the other page to work on this recipe', 'warn');
      return;
    }
    state.result = inspected.value;
    const marker = state.recipe.markers[state.selected];
    state.profile = null;
    state.profileError = '';
    const measured = state.result.markers[state.selected];
    if (which !== 'model' && !state.result.model_origin) {
      state.profileError = marker ? 'the model was not found on this image: no frame to measure in' : '';
    } else if (marker && measured && measured.status === -3) {
      state.profileError = measured.status_text;
    } else if (marker && markerNumber(marker, 'MARKER_MEASURE_TYPE_') === 0) {
      try {
        state.profile = (await api.profile(which, state.selected + 1)).value;
      } catch (error) {
        state.profileError = error.message;
      }
    } else {
      state.profileError = marker ? 'profiles exist for line markers' : '';
    }
    const answered = performance.now();
    render();
    state.timings = { put: putMs, inspect: inspected.serverMs, roundTrip: performance.now() - started };
    $('#timing').textContent = `edit to drawing ${state.timings.roundTrip.toFixed(1)} ms: requests ${(answered - started).toFixed(1)} ms, `
      + `drawing ${(performance.now() - answered).toFixed(1)} ms (server: recipe ${putMs === null ? '–' : putMs.toFixed(2)} ms, `
      + `inspect ${inspected.serverMs.toFixed(2)} ms)`;
    $('#timing').dataset.roundTrip = String(state.timings.roundTrip);
    $('#timing').dataset.runs = String(Number($('#timing').dataset.runs || 0) + 1);
    if (state.message.startsWith('!')) say('');
  } catch (error) {
    say(error.message, true);
    render();
  } finally {
    measuring = false;
    if (pending) { pending = false; measure(lastPut === null ? retry + 1 : 0); }
  }
}

function changed() {
  render();
  measure();
}

async function showImage(which) {
  state.image = which;
  $('#image-select').value = String(which);
  // The last image's measurements are not this one's.
  state.result = null;
  state.profile = null;
  render();
  try {
    if (!blobs.has(which)) blobs.set(which, (await api.image(which)).value);
    await view.setImage(blobs.get(which), shownImage !== null);
    shownImage = which;
  } catch (error) {
    say(error.message, true);
  }
  state.result = null;
  changed();
}

const act = {
  select(index) { state.selected = index; changed(); },
  setField(group, index, key, text) { actions.setField(group, index, key, text); changed(); },
  deleteFormula(index) { actions.deleteFormula(index); changed(); },
  showImage,
};

const layer = attachMarkerLayer(view, () => state, {
  select: (index) => { state.selected = index; render(); },
  missed: () => {
    state.tool = 'select';
    say('nothing drawn: drag inside the image', true);
    render();
  },
  move: (index, rect, id) => { actions.moveMarker(index, rect, id); changed(); },
  dragEnd: () => endMerge(),
  hover: (x, y) => {
    const value = view.valueAt(x, y);
    $('#cursor').textContent = value === null ? '' : `x ${x}  y ${y}  value ${value}`;
  },
  changed: () => render(),
  create: (tool, rect, inFrame) => {
    if (tool === 'model') return teachModel(rect);
    const o = state.image === 'model' || inFrame ? { x: 0, y: 0 } : state.result && state.result.model_origin;
    if (!o) {
      state.tool = 'select';
      say('the model was not found on this image: draw markers on the model image', true);
      return render();
    }
    actions.addMarker({ line: 0, circle: 1, ellipse: 2 }[tool], { ...rect, left: rect.left - o.x, top: rect.top - o.y });
    state.tool = 'select';
    changed();
  },
});

const plot = createPlot($('#plot'), (key, value) => {
  if (key === null) return endMerge();
  actions.setField('markers', state.selected, key, String(value));
  changed();
});

async function teachModel(rect) {
  state.tool = 'select';
  if (state.image === 'model') return say('teach a model on a source image', true);
  const before = state.result && state.result.model_origin;
  try {
    const images = await api.teachModel({ image: state.image, ...rect });
    state.images = images.value;
    blobs.delete('model');
    // The markers keep their place on the part: the new model's frame starts at the cut.
    actions.modelTaught(images.value.model_version, before ? Math.round(before.x) - rect.left : 0,
                        before ? Math.round(before.y) - rect.top : 0);
    endMerge();
    say(`new model ${rect.width}x${rect.height} cut from image ${state.image}; it is written beside the recipe on save`);
  } catch (error) {
    say(error.message, true);
  }
  changed();
}

async function save() {
  try {
    const answer = (await api.save()).value;
    state.savedText = recipeText(state.recipe);
    state.lint = answer.lint;
    say(`saved ${answer.recipe}${answer.model ? ` and the model image ${answer.model}` : ''}; lint: ${answer.lint.length} finding(s)`);
  } catch (error) {
    say(`not saved: ${error.message}`, true);
  }
  render();
}

async function runAll() {
  const total = state.images.sources.length;
  if (!total) return say('no source images: start teach with --sources', true);
  state.all = { rows: new Array(total).fill(null), done: 0, total, id: (state.all ? state.all.id : 0) + 1 };
  render();
  try {
    putRevision = (await api.putRecipe(recipeText(state.recipe))).value.revision;
    lastPut = recipeText(state.recipe);
  } catch (error) {
    say(error.message, true);
    return;
  }
  let next = 0;
  const worker = async () => {
    for (let i = next++; i < total; i = next++) {
      try {
        state.all.rows[i] = (await api.inspect(i)).value;
      } catch (error) {
        state.all.rows[i] = { source: state.images.sources[i].name, error: error.message, models: [], markers: [], formulas: [] };
      }
      state.all.done += 1;
      renderAll(document, state, act);
    }
  };
  // The server inspects in parallel, one request per image.
  await Promise.all(Array.from({ length: Math.min(total, navigator.hardwareConcurrency || 4, 8) }, worker));
  renderAll(document, state, act);
}

function addMarkerTool(tool) { state.tool = state.tool === tool ? 'select' : tool; render(); }

// Undo and redo may go back to another model: the server is told first.
async function undoOrRedo(redo) {
  if (redo) actions.redo(); else actions.undo();
  if (state.images && state.modelVersion !== state.images.model_version) {
    try {
      state.images = (await api.selectModel(state.modelVersion)).value;
      blobs.delete('model');
      if (state.image === 'model') {
        blobs.set('model', (await api.image('model')).value);
        await view.setImage(blobs.get('model'), true);
      }
    } catch (error) {
      say(error.message, true);
    }
  }
  changed();
}

function wire() {
  $('#fit').onclick = () => { view.fit(); render(); };
  $('#one').onclick = () => { view.oneToOne(); render(); };
  for (const button of document.querySelectorAll('[data-tool]')) button.onclick = () => addMarkerTool(button.dataset.tool);
  $('#undo').onclick = () => undoOrRedo(false);
  $('#redo').onclick = () => undoOrRedo(true);
  $('#all-close').onclick = () => { state.all = null; render(); };
  $('#save').onclick = save;
  $('#run-all').onclick = runAll;
  $('#help-button').onclick = () => { $('#help').hidden = !$('#help').hidden; };
  $('#help').onclick = () => { $('#help').hidden = true; };
  $('#image-select').onchange = (e) => showImage(e.target.value === 'model' ? 'model' : Number(e.target.value));
  $('#show-stored').onchange = (e) => { state.showStored = e.target.checked; render(); };
  $('#marker-delete').onclick = () => { if (state.selected >= 0) { actions.deleteMarker(state.selected); changed(); } };
  $('#marker-duplicate').onclick = () => { if (state.selected >= 0) { actions.duplicateMarker(state.selected); changed(); } };
  $('#marker-up').onclick = () => { actions.reorderMarker(state.selected, -1); changed(); };
  $('#marker-down').onclick = () => { actions.reorderMarker(state.selected, 1); changed(); };
  $('#formula-add').onclick = () => { actions.addFormula(); changed(); };
  view.observe(render);
  window.addEventListener('beforeunload', (event) => {
    if (recipeText(state.recipe) !== state.savedText) { event.preventDefault(); event.returnValue = ''; }
  });
  document.addEventListener('keydown', (event) => {
    const typing = ['INPUT', 'SELECT', 'TEXTAREA'].includes(document.activeElement.tagName);
    const key = event.key.toLowerCase();
    if ((event.ctrlKey || event.metaKey) && key === 'z') { event.preventDefault(); undoOrRedo(event.shiftKey); return; }
    if ((event.ctrlKey || event.metaKey) && key === 'y') { event.preventDefault(); undoOrRedo(true); return; }
    if ((event.ctrlKey || event.metaKey) && key === 's') { event.preventDefault(); save(); return; }
    if (typing) return;
    if ((event.ctrlKey || event.metaKey) && key === 'd') { event.preventDefault(); $('#marker-duplicate').click(); return; }
    const keys = { l: () => addMarkerTool('line'), c: () => addMarkerTool('circle'), e: () => addMarkerTool('ellipse'),
                   m: () => addMarkerTool('model'), escape: () => { state.tool = 'select'; $('#help').hidden = true; render(); },
                   f: () => $('#fit').click(), 1: () => $('#one').click(), delete: () => $('#marker-delete').click(),
                   '?': () => $('#help-button').click(), h: () => $('#help-button').click(),
                   pageup: () => $('#marker-up').click(), pagedown: () => $('#marker-down').click() };
    if (keys[key]) { event.preventDefault(); keys[key](); }
  });
}

async function start() {
  wire();
  view.resize();
  try {
    state.images = (await api.images()).value;
    const select = $('#image-select');
    select.replaceChildren(el('option', { value: 'model', textContent: `model: ${state.images.model.name}` }),
      ...state.images.sources.map((s) => el('option', { value: String(s.index), textContent: `${s.index}: ${s.name}` })));
    $('#recipe-name').textContent = state.images.recipe || '(no recipe file: saving needs --recipe)';
    const recipe = parseRecipe((await api.recipe()).value);
    actions.load(recipe, recipeText(recipe));
    state.modelVersion = state.images.model_version;
    await showImage(state.images.sources.length ? 0 : 'model');
  } catch (error) {
    say(error.message, true);
  }
}

start();
