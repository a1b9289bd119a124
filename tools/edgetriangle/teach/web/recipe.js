// Recipe text <-> the page's records. A record maps each key prefix (such
// as "MARKER_ROI_LEFT_") to its text, so fields the page does not know
// survive an edit unchanged.

import { MARKER_FIELDS, MODEL_FIELDS, FORMULA_FIELDS } from './fields.js';

const GROUPS = [
  { count: 'MODEL_COUNT', list: 'models', stem: 'MODEL_' },
  { count: 'MARKER_COUNT', list: 'markers', stem: 'MARKER_' },
  { count: 'FORMULA_COUNT', list: 'formulas', stem: 'FORMULA_' },
];

export const suffix = (index) => String(index).padStart(2, '0');

export function parseRecipe(text) {
  const values = new Map();
  for (const raw of text.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    const equals = line.indexOf('=');
    if (equals < 0) continue;
    const key = line.slice(0, equals);
    if (!values.has(key)) values.set(key, line.slice(equals + 1)); // the first one wins, as in the library
  }
  const recipe = { models: [], markers: [], formulas: [] };
  for (const group of GROUPS) {
    const count = Math.max(0, parseInt(values.get(group.count) || '0', 10) || 0);
    for (let i = 0; i < count; ++i) recipe[group.list].push({});
  }
  for (const [key, value] of values) {
    const match = /^((?:MODEL|MARKER|FORMULA)_.*_)(\d+)$/.exec(key);
    if (!match) continue;
    const group = GROUPS.find((g) => match[1].startsWith(g.stem));
    const index = parseInt(match[2], 10);
    if (suffix(index) !== match[2] || index >= recipe[group.list].length) continue;
    recipe[group.list][index][match[1]] = value;
  }
  return recipe;
}

export function recipeText(recipe) {
  const lines = GROUPS.map((g) => `${g.count}=${recipe[g.list].length}`);
  for (const group of GROUPS)
    recipe[group.list].forEach((record, index) => {
      for (const [prefix, value] of Object.entries(record)) lines.push(`${prefix}${suffix(index)}=${value}`);
    });
  return lines.join('\n') + '\n';
}

const fresh = (fields) => Object.fromEntries(fields.map((f) => [f.key, String(f.value)]));
export const newMarker = () => fresh(MARKER_FIELDS);
export const newModel = () => fresh(MODEL_FIELDS);
export const newFormula = () => fresh(FORMULA_FIELDS);

// A field's number, or its table default when the record does not hold it.
export function number(record, field) {
  const text = record[field.key];
  if (text === undefined) return field.value;
  const value = field.real ? parseFloat(text) : parseInt(text, 10);
  return Number.isFinite(value) ? value : field.value;
}

export const field = (fields, key) => fields.find((f) => f.key === key);
export const markerNumber = (record, key) => number(record, field(MARKER_FIELDS, key));
