// The one state object and the named actions that change its recipe. Every
// action leaves the recipe before it on the undo stack; a run of changes to
// the same field (typing, dragging) leaves one entry.

import { newMarker, newFormula, suffix } from './recipe.js';

export const state = {
  recipe: { models: [], markers: [], formulas: [] },
  savedText: '',          // the recipe text of the last save or load
  images: null,           // GET /api/images
  image: 'model',         // what the view shows: 'model' or a source index
  selected: -1,           // marker index, from 0
  tool: 'select',         // select | line | circle | ellipse | model
  showStored: false,      // also list the fields that are only stored
  result: null,           // inspect answer for the shown image
  profile: null,          // profile answer for the selected line marker
  profileError: '',
  lint: [],
  formulaChecks: [],
  windows: [],            // per marker: the window the library measures, from the server
  all: null,              // { rows: [inspect answers], done, total }
  message: '',
  messageKind: '',        // '', 'failed' or 'warn'
  modelVersion: 0,        // the server's model the recipe is taught on
  refreshFields: false,   // the next render also rewrites the focused field
  timings: { put: null, inspect: null, roundTrip: null },
};

const undo = [], redo = [];
let lastKey = null, lastTime = 0;
const MERGE_MS = 1500;

const copy = (recipe) => JSON.parse(JSON.stringify(recipe));
const snapshot = () => ({ recipe: copy(state.recipe), model: state.modelVersion });
const restore = (entry) => {
  state.recipe = entry.recipe;
  state.modelVersion = entry.model;
  state.refreshFields = true;
  state.message = '';
  state.messageKind = '';
};

// Records the recipe before a change; `key` names a change that may merge
// with the one before it.
function remember(key = null) {
  // A change makes the last message stale.
  state.message = '';
  state.messageKind = '';
  const now = performance.now();
  const merge = key !== null && key === lastKey && (key.startsWith('drag/') || now - lastTime < MERGE_MS);
  lastTime = now;
  if (merge) return;
  undo.push(snapshot());
  if (undo.length > 500) undo.shift();
  redo.length = 0;
  lastKey = key;
}

export const canUndo = () => undo.length > 0;
export const canRedo = () => redo.length > 0;
export const endMerge = () => { lastKey = null; };

export const actions = {
  undo() {
    if (!undo.length) return;
    redo.push(snapshot());
    restore(undo.pop());
    lastKey = null;
    if (state.selected >= state.recipe.markers.length) state.selected = state.recipe.markers.length - 1;
  },
  redo() {
    if (!redo.length) return;
    undo.push(snapshot());
    restore(redo.pop());
    lastKey = null;
    if (state.selected >= state.recipe.markers.length) state.selected = state.recipe.markers.length - 1;
  },
  load(recipe, text) {
    state.recipe = recipe;
    state.savedText = text;  // the recipe as the page writes it
    undo.length = 0;
    redo.length = 0;
    lastKey = null;
    state.selected = recipe.markers.length ? 0 : -1;
  },
  setField(group, index, key, value) {
    remember(`${group}/${index}/${key}`);
    state.recipe[group][index][key] = String(value);
  },
  addMarker(kind, rect) {
    remember();
    const marker = newMarker();
    marker.MARKER_MEASURE_TYPE_ = String(kind);
    if (kind === 0) marker.MARKER_EDGE_DIRECTION_ = rect.width >= rect.height ? '1' : '0';
    state.recipe.markers.push(marker);
    state.selected = state.recipe.markers.length - 1;
    placeMarker(marker, rect);
  },
  // A drag: one undo entry per drag, named by its start.
  moveMarker(index, rect, dragId) {
    remember(`drag/${dragId}`);
    placeMarker(state.recipe.markers[index], rect);
  },
  deleteMarker(index) {
    remember();
    state.recipe.markers.splice(index, 1);
    state.selected = Math.min(index, state.recipe.markers.length - 1);
  },
  duplicateMarker(index) {
    remember();
    const twin = copy(state.recipe.markers[index]);
    twin.MARKER_ROI_LEFT_ = String(parseInt(twin.MARKER_ROI_LEFT_, 10) + 10);
    twin.MARKER_ROI_TOP_ = String(parseInt(twin.MARKER_ROI_TOP_, 10) + 10);
    state.recipe.markers.splice(index + 1, 0, twin);
    state.selected = index + 1;
  },
  reorderMarker(index, delta) {
    const to = index + delta;
    if (to < 0 || to >= state.recipe.markers.length) return;
    remember();
    const [marker] = state.recipe.markers.splice(index, 1);
    state.recipe.markers.splice(to, 0, marker);
    state.selected = to;
  },
  addFormula() {
    remember();
    const formula = newFormula();
    formula.FORMULA_RESULT_NAME_ = `Formula${suffix(state.recipe.formulas.length + 1)}`;
    state.recipe.formulas.push(formula);
  },
  deleteFormula(index) {
    remember();
    state.recipe.formulas.splice(index, 1);
  },
  // A new model on the server; the markers keep their place on the part.
  modelTaught(version, dx, dy) {
    remember();
    state.modelVersion = version;
    for (const marker of state.recipe.markers) {
      marker.MARKER_ROI_LEFT_ = String(parseInt(marker.MARKER_ROI_LEFT_, 10) + dx);
      marker.MARKER_ROI_TOP_ = String(parseInt(marker.MARKER_ROI_TOP_, 10) + dy);
    }
  },
};

function placeMarker(marker, rect) {
  marker.MARKER_ROI_LEFT_ = String(Math.round(rect.left));
  marker.MARKER_ROI_TOP_ = String(Math.round(rect.top));
  marker.MARKER_ROI_WIDTH_ = String(Math.max(1, Math.round(rect.width)));
  marker.MARKER_ROI_HEIGHT_ = String(Math.max(1, Math.round(rect.height)));
}
