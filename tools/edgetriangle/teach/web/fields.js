// The recipe's fields as the page edits them: one line per field. `kinds`
// lists the marker kinds (0 line, 1 circle, 2 ellipse) for which the field
// does something; an empty list marks a field that is only stored.
// `value` is the default of a record made in memory.

const int = (min, max) => ({ control: 'number', step: 1, min, max });
const real = (min, max, step = 0.1) => ({ control: 'number', step, min, max, real: true });
const choice = (...options) => ({ control: 'choice', options });

const LINE = [0], SHAPES = [1, 2], ALL = [0, 1, 2], STORED = [];

export const MARKER_FIELDS = [
  { key: 'MARKER_MEASURE_TYPE_', name: 'Kind', meaning: 'What the marker measures', value: 0, kinds: ALL, ...choice([0, 'line'], [1, 'circle'], [2, 'ellipse']) },
  { key: 'MARKER_TYPE_BAND_', name: 'Band', meaning: 'Colour band the region is cut from', value: 3, kinds: ALL, ...choice([0, 'red'], [1, 'green'], [2, 'blue'], [3, 'luminance (grey)']) },
  { key: 'MARKER_ROI_LEFT_', name: 'Left', meaning: 'Left column of the region (model image pixels)', value: -1, kinds: ALL, ...int(0, 1000000) },
  { key: 'MARKER_ROI_TOP_', name: 'Top', meaning: 'Top row of the region', value: -1, kinds: ALL, ...int(0, 1000000) },
  { key: 'MARKER_ROI_WIDTH_', name: 'Width', meaning: 'Width of the region in pixels', value: -1, kinds: ALL, ...int(1, 1000000) },
  { key: 'MARKER_ROI_HEIGHT_', name: 'Height', meaning: 'Height of the region in pixels', value: -1, kinds: ALL, ...int(1, 1000000) },
  { key: 'MARKER_EDGE_DIRECTION_', name: 'Direction', meaning: 'Axis of the profile', value: 1, kinds: LINE, ...choice([1, 'along X (column means)'], [0, 'along Y (row means)']) },
  { key: 'MARKER_TYPE_PREPROCESS_', name: 'Preprocessing', meaning: 'Profile source; on Sobel a dark-to-bright step is falling', value: 0, kinds: LINE, ...choice([0, 'intensity'], [1, 'Sobel gradient']) },
  { key: 'MARKER_EDGE_LEFT_', name: 'First edge', meaning: 'Polarity of the first edge', value: 1, kinds: LINE, ...choice([1, 'rising'], [0, 'falling']) },
  { key: 'MARKER_EDGE_RIGHT_', name: 'Second edge', meaning: 'Polarity of the second edge', value: 0, kinds: LINE, ...choice([1, 'rising'], [0, 'falling']) },
  { key: 'MARKER_EDGE_SEARCH_TYPE_', name: 'Edge choice', meaning: 'Which edges are taken', value: 0, kinds: LINE, ...choice([0, 'strongest'], [1, 'outermost'], [2, 'innermost']) },
  { key: 'MARKER_TYPE_SUBPIXEL_', name: 'Sub-pixel mode', meaning: 'How an edge is placed between samples', value: 1, kinds: LINE, ...choice([0, 'linear at the threshold'], [1, 'parabola, 3 samples'], [2, 'Gaussian, 3 samples'], [3, 'parabola over the run'], [4, 'Gaussian over the run']) },
  { key: 'MARKER_EDGE_KERNEL_SIGMA_', name: 'Sigma', meaning: 'Width of the Gaussian edge kernel (samples)', value: 1.0, kinds: LINE, ...real(0.1, 50, 0.1) },
  { key: 'MARKER_EDGE_POSI_THRES_', name: 'Rising threshold', meaning: 'Edge values at or above it are rising samples', value: 5.0, kinds: LINE, ...real(-1000, 1000, 0.5) },
  { key: 'MARKER_EDGE_NEGA_THRES_', name: 'Falling threshold', meaning: 'Edge values at or below it are falling samples', value: -5.0, kinds: LINE, ...real(-1000, 1000, 0.5) },
  { key: 'MARKER_CIRCLE_THRESHOLD_', name: 'Edge threshold', meaning: 'Sobel magnitude above it belongs to the contour', value: 100, kinds: SHAPES, ...int(0, 255) },
  { key: 'MARKER_TYPE_CONTOUR_', name: 'Contour', meaning: 'Pixel chain, or refined to sub-pixel edges on the grey image', value: 0, kinds: SHAPES, ...choice([0, 'pixel chain'], [1, 'sub-pixel edges']) },
  { key: 'MARKER_EDGE_KERNEL_SIZE_', name: 'Kernel size', meaning: 'Stored; the kernel follows from sigma', value: 4, kinds: STORED, ...int(0, 1000) },
  { key: 'MARKER_EDGE_ANGLE_', name: 'Angle', meaning: 'Stored only', value: 0.0, kinds: STORED, ...real(-360, 360) },
  { key: 'MARKER_EDGE_THRESHOLD_', name: 'Threshold', meaning: 'Stored only', value: 5.0, kinds: STORED, ...real(-1000, 1000) },
  { key: 'MARKER_ITERATION_', name: 'Iterations', meaning: 'Stored and passed on, without effect', value: 10, kinds: STORED, ...int(0, 1000) },
  { key: 'MARKER_LENGTH_', name: 'Nominal length', meaning: 'Stored only', value: 20.0, kinds: STORED, ...real(-100000, 100000) },
  { key: 'MARKER_LENGTH_VARIATION_', name: 'Length variation', meaning: 'Stored only', value: 5.0, kinds: STORED, ...real(-100000, 100000) },
  { key: 'MARKER_CIRCLE_BLOB_MARGIN_', name: 'Blob margin', meaning: 'Handed to the blob analysis, without effect', value: 3, kinds: STORED, ...int(0, 1000) },
];

export const MODEL_FIELDS = [
  { key: 'MODEL_TYPE_METHOD_', name: 'Search', meaning: 'Full resolution or coarse to fine', value: 0, ...choice([0, 'full resolution'], [1, 'pyramid']) },
  { key: 'MODEL_TYPE_BAND_', name: 'Band', meaning: 'Colour band of model and source', value: 3, ...choice([0, 'red'], [1, 'green'], [2, 'blue'], [3, 'luminance (grey)']) },
  { key: 'MODEL_SCORE_THRES_', name: 'Accept score', meaning: 'Lowest accepted score (inclusive)', value: 0.8, ...real(-1, 1, 0.01) },
  { key: 'MODEL_SOCRE_STOP_', name: 'Stop score', meaning: 'Pyramid: above it jump to the finest level', value: 0.95, pyramid: true, ...real(-1, 1, 0.01) },
  { key: 'MODEL_LEVEL_FIRST_', name: 'Coarsest level', meaning: 'Level L reduces by 2^(L-1)', value: 2, pyramid: true, ...int(1, 4) },
  { key: 'MODEL_LEVEL_SECOND_', name: 'Finest level', meaning: 'Not above the coarsest level', value: 1, pyramid: true, ...int(1, 4) },
  { key: 'MODEL_LEVEL_RANGE_', name: 'Range', meaning: 'Search margin (pixels) at the next finer level', value: 10, pyramid: true, ...int(0, 10000) },
  { key: 'MODEL_ANGLE_RANGE_', name: 'Angle range', meaning: 'Degrees the part may be turned either way (0: not turned, 180: any angle)', value: 0, ...real(0, 180, 1) },
  { key: 'MODEL_TYPE_SUBPIXEL_', name: 'Sub-pixel centre', meaning: 'Refine the found centre between pixels', value: 0, ...choice([0, 'whole pixels'], [1, 'sub-pixel']) },
  { key: 'MODEL_TYPE_DATA_', name: 'Data type', meaning: 'Stored only', value: 0, stored: true, ...int(-1000000, 1000000) },
];

export const FORMULA_FIELDS = [
  { key: 'FORMULA_RESULT_NAME_', name: 'Name', value: '' },
  { key: 'FORMULA_FORMULATION_', name: 'Formulation', value: '' },
];
