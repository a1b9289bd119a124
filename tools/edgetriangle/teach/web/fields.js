// The recipe's fields as the page edits them, built from the library's field
// catalogue (/api/fields): defaults, valid values, the kinds a field acts on
// and its meaning come from there. Kept here is only how the page shows them:
// the order of the controls and the step of number controls. A key the list
// below does not name is shown after the others.
//
// Each field: `key` (prefix), `name`, `meaning`, `value` (the default of a
// record made in memory), `kinds` (markers: the measure types it acts on;
// empty: only stored), `pyramid` and `stored` (models), and either a choice
// control with `options` [value, meaning] or a number control with `step`,
// `min`, `max` and `real`.

import { api } from './api.js';

const ORDER = {
  marker: ['MARKER_MEASURE_TYPE_', 'MARKER_TYPE_BAND_', 'MARKER_ROI_LEFT_', 'MARKER_ROI_TOP_', 'MARKER_ROI_WIDTH_',
    'MARKER_ROI_HEIGHT_', 'MARKER_EDGE_DIRECTION_', 'MARKER_TYPE_PREPROCESS_', 'MARKER_EDGE_LEFT_',
    'MARKER_EDGE_RIGHT_', 'MARKER_EDGE_SEARCH_TYPE_', 'MARKER_TYPE_SUBPIXEL_', 'MARKER_EDGE_KERNEL_SIGMA_',
    'MARKER_EDGE_POSI_THRES_', 'MARKER_EDGE_NEGA_THRES_', 'MARKER_CIRCLE_THRESHOLD_', 'MARKER_TYPE_CONTOUR_'],
  model: ['MODEL_TYPE_METHOD_', 'MODEL_TYPE_BAND_', 'MODEL_SCORE_THRES_', 'MODEL_SOCRE_STOP_', 'MODEL_LEVEL_FIRST_',
    'MODEL_LEVEL_SECOND_', 'MODEL_LEVEL_RANGE_', 'MODEL_ANGLE_RANGE_', 'MODEL_TYPE_SUBPIXEL_'],
  formula: ['FORMULA_RESULT_NAME_', 'FORMULA_FORMULATION_'],
};
const STEP = { MARKER_EDGE_POSI_THRES_: 0.5, MARKER_EDGE_NEGA_THRES_: 0.5, MODEL_SCORE_THRES_: 0.01,
  MODEL_SOCRE_STOP_: 0.01, MODEL_ANGLE_RANGE_: 1 };

const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);

function pageField(f, pyramid) {
  const field = { key: f.key, name: f.label, meaning: capital(f.meaning), value: f.default };
  if (f.group === 'marker') field.kinds = f.kinds;
  if (f.group === 'model') {
    if (f.kinds.length && f.kinds.every((kind) => kind === pyramid)) field.pyramid = true;
    if (!f.kinds.length) field.stored = true;
  }
  if (f.choices) return { ...field, control: 'choice', options: f.choices };
  if (f.type === 'text') return field;
  const range = f.min !== undefined && f.max !== undefined ? { min: f.min, max: f.max } : {};
  return { ...field, control: 'number', real: f.type === 'real', step: STEP[f.key] || (f.type === 'real' ? 0.1 : 1),
           ...range };
}

// Listed first in the page's order, then whatever else the catalogue holds.
function fieldsOf(catalogue, group) {
  const pyramid = catalogue.groups.model.kinds.find(([, name]) => name === 'pyramid')[0];
  const rank = (f) => { const at = ORDER[group].indexOf(f.key); return at < 0 ? ORDER[group].length : at; };
  return catalogue.fields.filter((f) => f.group === group).sort((a, b) => rank(a) - rank(b))
    .map((f) => pageField(f, pyramid));
}

const { value: catalogue } = await api.fields();

export const MARKER_FIELDS = fieldsOf(catalogue, 'marker');
export const MODEL_FIELDS = fieldsOf(catalogue, 'model');
export const FORMULA_FIELDS = fieldsOf(catalogue, 'formula');
