/*
 * Holds a constant table describing the keys of a recipe file and hands out a view of it. Each row
 * gives the key or its prefix, its group, its type, and the two defaults that apply when reading a
 * file and when making a record in memory.
 */
#include "edgetriangle/recipe/RecipeKeys.h"

namespace edgetriangle::recipe {
namespace {

using G = KeyGroup;
using T = KeyType;

// The two defaults can differ: MODEL_LEVEL_FIRST_ reads as 4 when missing from a file but starts
// at 2 in a new record, and MARKER_ITERATION_ has 0 and 10. Do not merge the columns. Rows have to
// agree with kModelKeys and kMarkerKeys in RecipeFile.cpp, which do the reading and writing.
constexpr RecipeKey kKeys[] = {
    {"MODEL_COUNT", G::Count, T::Integer, 0, 0},
    {"MARKER_COUNT", G::Count, T::Integer, 0, 0},
    {"FORMULA_COUNT", G::Count, T::Integer, 0, 0},
    {"MODEL_TYPE_BAND_", G::Model, T::Integer, 3, 3},
    {"MODEL_TYPE_DATA_", G::Model, T::Integer, 0, 0},
    {"MODEL_TYPE_METHOD_", G::Model, T::Integer, 0, 0},
    {"MODEL_SCORE_THRES_", G::Model, T::Real, 0.8, 0.8},
    {"MODEL_SOCRE_STOP_", G::Model, T::Real, 0.95, 0.95},
    {"MODEL_LEVEL_FIRST_", G::Model, T::Integer, 4, 2},
    {"MODEL_LEVEL_SECOND_", G::Model, T::Integer, 1, 1},
    {"MODEL_LEVEL_RANGE_", G::Model, T::Integer, 10, 10},
    {"MARKER_TYPE_BAND_", G::Marker, T::Integer, 3, 3},
    {"MARKER_TYPE_SUBPIXEL_", G::Marker, T::Integer, 1, 1},
    {"MARKER_TYPE_PREPROCESS_", G::Marker, T::Integer, 0, 0},
    {"MARKER_MEASURE_TYPE_", G::Marker, T::Integer, 0, 0},
    {"MARKER_EDGE_LEFT_", G::Marker, T::Integer, 1, 1},
    {"MARKER_EDGE_RIGHT_", G::Marker, T::Integer, 0, 0},
    {"MARKER_EDGE_KERNEL_SIZE_", G::Marker, T::Integer, 4, 4},
    {"MARKER_EDGE_KERNEL_SIGMA_", G::Marker, T::Real, 1.0, 1.0},
    {"MARKER_EDGE_ANGLE_", G::Marker, T::Real, 0.0, 0.0},
    {"MARKER_EDGE_THRESHOLD_", G::Marker, T::Real, 5.0, 5.0},
    {"MARKER_EDGE_POSI_THRES_", G::Marker, T::Real, 5.0, 5.0},
    {"MARKER_EDGE_NEGA_THRES_", G::Marker, T::Real, -5.0, -5.0},
    {"MARKER_EDGE_DIRECTION_", G::Marker, T::Integer, 1, 1},
    {"MARKER_EDGE_SEARCH_TYPE_", G::Marker, T::Integer, 0, 0},
    {"MARKER_ITERATION_", G::Marker, T::Integer, 0, 10},
    {"MARKER_LENGTH_", G::Marker, T::Real, 20.0, 20.0},
    {"MARKER_LENGTH_VARIATION_", G::Marker, T::Real, 5.0, 5.0},
    {"MARKER_CIRCLE_THRESHOLD_", G::Marker, T::Integer, 20, 100},
    {"MARKER_CIRCLE_BLOB_MARGIN_", G::Marker, T::Integer, 3, 3},
    {"MARKER_ROI_LEFT_", G::Marker, T::Integer, -1, -1},
    {"MARKER_ROI_TOP_", G::Marker, T::Integer, -1, -1},
    {"MARKER_ROI_WIDTH_", G::Marker, T::Integer, -1, -1},
    {"MARKER_ROI_HEIGHT_", G::Marker, T::Integer, -1, -1},
    {"FORMULA_RESULT_NAME_", G::Formula, T::Text, 0, 0},
    {"FORMULA_FORMULATION_", G::Formula, T::Text, 0, 0},
};

}  // namespace

// The view points at static storage, so it stays valid for the whole run.
std::span<const RecipeKey> RecipeKeys() noexcept { return kKeys; }

}  // namespace edgetriangle::recipe
