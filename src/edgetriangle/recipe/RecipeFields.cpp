#include "edgetriangle/recipe/RecipeFields.h"

#include "edgetriangle/recipe/RecipeFile.h"

// Each entry names only the members that differ from their defaults; g++ 12
// counts a designated initializer's omitted members as missing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace edgetriangle::recipe {
namespace {

constexpr FieldChoice kBands[] = {{0, "red"}, {1, "green"}, {2, "blue"}, {3, "luminance (grey)"}};
constexpr FieldChoice kMethods[] = {{method::kSingleLevel, "full resolution"}, {method::kPyramid, "pyramid"}};
constexpr FieldChoice kModelCentres[] = {{0, "whole pixels"}, {1, "sub-pixel"}};
constexpr FieldChoice kSubpixelModes[] = {{0, "linear at the threshold"},
                                          {1, "parabola, 3 samples"},
                                          {2, "Gaussian, 3 samples"},
                                          {3, "parabola over the run"},
                                          {4, "Gaussian over the run"}};
constexpr FieldChoice kPreprocessing[] = {{preprocess::kIntensity, "intensity"},
                                          {preprocess::kGradient, "Sobel gradient"}};
constexpr FieldChoice kMarkerKinds[] = {
    {measure::kLine, "line"}, {measure::kCircle, "circle"}, {measure::kEllipse, "ellipse"}};
constexpr FieldChoice kModelKinds[] = {{method::kSingleLevel, "single-level"}, {method::kPyramid, "pyramid"}};
constexpr FieldChoice kPolarities[] = {{1, "rising"}, {0, "falling"}};
constexpr FieldChoice kDirections[] = {{1, "along X (column means)"}, {0, "along Y (row means)"}};
constexpr FieldChoice kEdgeChoices[] = {{0, "strongest"}, {1, "outermost"}, {2, "innermost"}};
constexpr FieldChoice kContours[] = {{0, "pixel chain"}, {1, "sub-pixel edges"}};

// The largest side an image may have: regions and margins beyond it reach
// past every image.
constexpr double kLargestSide = 1000000;

constexpr std::string_view kCountLimits = "a negative count reads as 0; above 100000 the library refuses the recipe";

constexpr RecipeField Count(RecipeField f, KeyGroup counted)
{
    f.group = KeyGroup::Count;
    f.counts = counted;
    f.min = 0;
    f.max = static_cast<double>(kMaxStoredCount);
    return f;
}

constexpr RecipeField Model(RecipeField f, int CRecipeModel::*member)
{
    f.group = KeyGroup::Model;
    f.type = KeyType::Integer;
    f.model.integer = member;
    f.recordDefault = CRecipeModel{}.*member;
    return f;
}

constexpr RecipeField Model(RecipeField f, double CRecipeModel::*member)
{
    f.group = KeyGroup::Model;
    f.type = KeyType::Real;
    f.model.real = member;
    f.recordDefault = CRecipeModel{}.*member;
    return f;
}

constexpr RecipeField Marker(RecipeField f, int CRecipeMarker::*member)
{
    f.group = KeyGroup::Marker;
    f.type = KeyType::Integer;
    f.marker.integer = member;
    f.recordDefault = CRecipeMarker{}.*member;
    return f;
}

constexpr RecipeField Marker(RecipeField f, double CRecipeMarker::*member)
{
    f.group = KeyGroup::Marker;
    f.type = KeyType::Real;
    f.marker.real = member;
    f.recordDefault = CRecipeMarker{}.*member;
    return f;
}

constexpr RecipeField Formula(RecipeField f, CString CRecipeFormula::*member)
{
    f.group = KeyGroup::Formula;
    f.type = KeyType::Text;
    f.text = member;
    return f;
}

// The counts, then every model, marker and formula key, in writing order.
constexpr RecipeField kFields[] = {
    Count({.prefix = "MODEL_COUNT", .label = "Models", .meaning = "number of models", .otherwise = kCountLimits},
          KeyGroup::Model),
    Count({.prefix = "MARKER_COUNT", .label = "Markers", .meaning = "number of markers", .otherwise = kCountLimits},
          KeyGroup::Marker),
    Count({.prefix = "FORMULA_COUNT", .label = "Formulas", .meaning = "number of formulas", .otherwise = kCountLimits},
          KeyGroup::Formula),

    Model({.prefix = "MODEL_TYPE_BAND_",
           .member = "m_TypeBand",
           .missing = 3,
           .kinds = kAllModels,
           .choices = kBands,
           .label = "Band",
           .meaning = "colour band taken from the model and the source image",
           .otherwise = "the band cannot be taken: the model will fail",
           .failure = status::kModelBandMissing},
          &CRecipeModel::m_TypeBand),
    Model({.prefix = "MODEL_TYPE_DATA_",
           .member = "m_TypeData",
           .missing = 0,
           .kinds = kStoredOnly,
           .label = "Data type",
           .meaning = "stored with the recipe; no operation reads it"},
          &CRecipeModel::m_TypeData),
    Model({.prefix = "MODEL_TYPE_METHOD_",
           .member = "m_TypeMethod",
           .missing = 0,
           .kinds = kAllModels,
           .choices = kMethods,
           .label = "Search",
           .meaning = "full-resolution search, or coarse to fine on a pyramid",
           .otherwise = "the model will fail",
           .failure = status::kUnknownMethod},
          &CRecipeModel::m_TypeMethod),
    Model({.prefix = "MODEL_SCORE_THRES_",
           .member = "m_ScoreThres",
           .missing = 0.8,
           .kinds = kAllModels,
           .min = -1,
           .max = 1,
           .label = "Accept score",
           .meaning = "lowest accepted matching score, inclusive",
           .otherwise = "matching scores lie between -1 and 1"},
          &CRecipeModel::m_ScoreThres),
    Model({.prefix = "MODEL_SOCRE_STOP_",
           .member = "m_ScoreStop",
           .missing = 0.95,
           .kinds = kPyramidModels,
           .min = -1,
           .max = 1,
           .label = "Stop score",
           .meaning = "a score above it at a coarse level jumps to the finest level (the format spells the key so)",
           .otherwise = "matching scores lie between -1 and 1"},
          &CRecipeModel::m_ScoreStop),
    Model({.prefix = "MODEL_LEVEL_FIRST_",
           .member = "m_LevelFirst",
           .missing = 4,
           .kinds = kPyramidModels,
           .min = 1,
           .max = 4,
           .label = "Coarsest level",
           .meaning = "coarsest pyramid level searched; level L reduces the images by 2^(L-1)",
           .otherwise = "the model will fail",
           .failure = status::kModelNotFound},
          &CRecipeModel::m_LevelFirst),
    Model({.prefix = "MODEL_LEVEL_SECOND_",
           .member = "m_LevelSecond",
           .missing = 1,
           .kinds = kPyramidModels,
           .min = 1,
           .max = 4,
           .label = "Finest level",
           .meaning = "finest pyramid level, not above the coarsest",
           .otherwise = "the model will fail",
           .failure = status::kModelNotFound},
          &CRecipeModel::m_LevelSecond),
    Model({.prefix = "MODEL_LEVEL_RANGE_",
           .member = "m_LevelRange",
           .missing = 10,
           .kinds = kPyramidModels,
           .min = 0,
           .max = kLargestSide,
           .label = "Range",
           .meaning = "search margin in pixels around the predicted place at the next finer level",
           .otherwise = "a negative margin shrinks the search window, one beyond any image adds nothing"},
          &CRecipeModel::m_LevelRange),
    Model({.prefix = "MODEL_TYPE_SUBPIXEL_",
           .member = "m_TypeSubpixel",
           .missing = 0,
           .kinds = kAllModels,
           .optIn = true,
           .choices = kModelCentres,
           .label = "Sub-pixel centre",
           .meaning = "refine the found centre between pixels at the finest level searched",
           .otherwise = "the model keeps its whole-pixel centre, as with 0"},
          &CRecipeModel::m_TypeSubpixel),
    Model({.prefix = "MODEL_ANGLE_RANGE_",
           .member = "m_AngleRange",
           .missing = 0,
           .kinds = kAllModels,
           .optIn = true,
           .strict = true,
           .min = 0,
           .max = 180,
           .minOpen = false,
           .label = "Angle range",
           .meaning = "degrees the part may be turned either way: 0 searches without turning, 180 the whole turn",
           .otherwise = "the model will fail",
           .failure = status::kModelNotFound},
          &CRecipeModel::m_AngleRange),

    Marker({.prefix = "MARKER_TYPE_BAND_",
            .member = "m_TypeBand",
            .missing = 3,
            .kinds = kAllMarkers,
            .choices = kBands,
            .label = "Band",
            .meaning = "colour band the region is cut from",
            .otherwise = "the band cannot be cut: the marker will fail",
            .failure = status::kWindowNotCut},
           &CRecipeMarker::m_TypeBand),
    Marker({.prefix = "MARKER_TYPE_SUBPIXEL_",
            .member = "m_TypeSubpixel",
            .missing = 1,
            .kinds = kLineMarkers,
            .choices = kSubpixelModes,
            .label = "Sub-pixel mode",
            .meaning = "how an edge is placed between samples",
            .otherwise = "no edge is placed: the marker will fail",
            .failure = status::kFirstEdgeMissing},
           &CRecipeMarker::m_TypeSubpixel),
    Marker({.prefix = "MARKER_TYPE_PREPROCESS_",
            .member = "m_TypePreprocess",
            .missing = 0,
            .kinds = kLineMarkers,
            .choices = kPreprocessing,
            .label = "Preprocessing",
            .meaning = "profile source; on the Sobel gradient a dark-to-bright step is falling",
            .otherwise = "the marker will fail",
            .failure = status::kUnknownMeasurement},
           &CRecipeMarker::m_TypePreprocess),
    Marker({.prefix = "MARKER_MEASURE_TYPE_",
            .member = "m_MeasureType",
            .missing = 0,
            .kinds = kAllMarkers,
            .choices = kMarkerKinds,
            .label = "Kind",
            .meaning = "what the marker measures",
            .otherwise = "the marker will fail",
            .failure = status::kUnknownMeasurement},
           &CRecipeMarker::m_MeasureType),
    Marker({.prefix = "MARKER_EDGE_LEFT_",
            .member = "m_EdgeLeft",
            .missing = 1,
            .kinds = kLineMarkers,
            .choices = kPolarities,
            .label = "First edge",
            .meaning = "polarity of the first edge",
            .otherwise = "no edge has that polarity: the marker will fail",
            .failure = status::kFirstEdgeMissing},
           &CRecipeMarker::m_EdgeLeft),
    Marker({.prefix = "MARKER_EDGE_RIGHT_",
            .member = "m_EdgeRight",
            .missing = 0,
            .kinds = kLineMarkers,
            .choices = kPolarities,
            .label = "Second edge",
            .meaning = "polarity of the second edge",
            .otherwise = "no edge has that polarity: the marker will fail",
            .failure = status::kSecondEdgeMissing},
           &CRecipeMarker::m_EdgeRight),
    Marker({.prefix = "MARKER_EDGE_KERNEL_SIZE_",
            .member = "m_EdgeKernelSize",
            .missing = 4,
            .kinds = kStoredOnly,
            .label = "Kernel size",
            .meaning = "stored and passed on; the kernel follows from sigma"},
           &CRecipeMarker::m_EdgeKernelSize),
    Marker({.prefix = "MARKER_EDGE_KERNEL_SIGMA_",
            .member = "m_EdgeKernelSigma",
            .missing = 1.0,
            .kinds = kLineMarkers,
            .min = 0,
            .minOpen = true,
            .label = "Sigma",
            .meaning = "width of the Gaussian edge kernel, in samples",
            .otherwise = "no edge profile is made: the marker will fail",
            .failure = status::kFirstEdgeMissing},
           &CRecipeMarker::m_EdgeKernelSigma),
    Marker({.prefix = "MARKER_EDGE_ANGLE_",
            .member = "m_EdgeAngle",
            .missing = 0.0,
            .kinds = kStoredOnly,
            .label = "Angle",
            .meaning = "stored with the recipe; no operation reads it"},
           &CRecipeMarker::m_EdgeAngle),
    Marker({.prefix = "MARKER_EDGE_THRESHOLD_",
            .member = "m_EdgeThreshold",
            .missing = 5.0,
            .kinds = kStoredOnly,
            .label = "Threshold",
            .meaning = "stored with the recipe; no operation reads it"},
           &CRecipeMarker::m_EdgeThreshold),
    Marker({.prefix = "MARKER_EDGE_POSI_THRES_",
            .member = "m_EdgePosiThres",
            .missing = 5.0,
            .kinds = kLineMarkers,
            .label = "Rising threshold",
            .meaning = "edge values at or above it are rising samples"},
           &CRecipeMarker::m_EdgePosiThres),
    Marker({.prefix = "MARKER_EDGE_NEGA_THRES_",
            .member = "m_EdgeNegaThres",
            .missing = -5.0,
            .kinds = kLineMarkers,
            .label = "Falling threshold",
            .meaning = "edge values at or below it are falling samples"},
           &CRecipeMarker::m_EdgeNegaThres),
    Marker({.prefix = "MARKER_EDGE_DIRECTION_",
            .member = "m_EdgeDirection",
            .missing = 1,
            .kinds = kLineMarkers,
            .choices = kDirections,
            .label = "Direction",
            .meaning = "axis of the profile",
            .otherwise = "the profile stays empty: the marker will fail",
            .failure = status::kFirstEdgeMissing},
           &CRecipeMarker::m_EdgeDirection),
    Marker({.prefix = "MARKER_EDGE_SEARCH_TYPE_",
            .member = "m_EdgeSearchType",
            .missing = 0,
            .kinds = kLineMarkers,
            .choices = kEdgeChoices,
            .label = "Edge choice",
            .meaning = "which edges are taken",
            .otherwise = "no edge is taken: the marker will fail",
            .failure = status::kFirstEdgeMissing},
           &CRecipeMarker::m_EdgeSearchType),
    Marker({.prefix = "MARKER_ITERATION_",
            .member = "m_Iteration",
            .missing = 0,
            .kinds = kStoredOnly,
            .label = "Iterations",
            .meaning = "stored and passed on, without effect"},
           &CRecipeMarker::m_Iteration),
    Marker({.prefix = "MARKER_LENGTH_",
            .member = "m_Length",
            .missing = 20.0,
            .kinds = kStoredOnly,
            .label = "Nominal length",
            .meaning = "stored with the recipe; no operation reads it"},
           &CRecipeMarker::m_Length),
    Marker({.prefix = "MARKER_LENGTH_VARIATION_",
            .member = "m_LengthVariation",
            .missing = 5.0,
            .kinds = kStoredOnly,
            .label = "Length variation",
            .meaning = "stored with the recipe; no operation reads it"},
           &CRecipeMarker::m_LengthVariation),
    Marker({.prefix = "MARKER_CIRCLE_THRESHOLD_",
            .member = "m_CircleThreshold",
            .missing = 20,
            .kinds = kShapeMarkers,
            .min = 0,
            .max = 255,
            .label = "Edge threshold",
            .meaning = "Sobel magnitudes above it belong to the contour",
            .otherwise = "magnitudes lie between 0 and 255: no contour or all of the region"},
           &CRecipeMarker::m_CircleThreshold),
    Marker({.prefix = "MARKER_CIRCLE_BLOB_MARGIN_",
            .member = "m_CircleBlobMargin",
            .missing = 3,
            .kinds = kStoredOnly,
            .label = "Blob margin",
            .meaning = "handed to the blob analysis, without effect"},
           &CRecipeMarker::m_CircleBlobMargin),
    Marker({.prefix = "MARKER_ROI_LEFT_",
            .member = "m_RoiLeft",
            .missing = -1,
            .kinds = kAllMarkers,
            .min = 0,
            .max = kLargestSide,
            .label = "Left",
            .meaning = "left column of the region, in pixels of the measured image",
            .otherwise = "the region is not inside the image: the marker will fail",
            .failure = status::kWindowNotCut},
           &CRecipeMarker::m_RoiLeft),
    Marker({.prefix = "MARKER_ROI_TOP_",
            .member = "m_RoiTop",
            .missing = -1,
            .kinds = kAllMarkers,
            .min = 0,
            .max = kLargestSide,
            .label = "Top",
            .meaning = "top row of the region",
            .otherwise = "the region is not inside the image: the marker will fail",
            .failure = status::kWindowNotCut},
           &CRecipeMarker::m_RoiTop),
    Marker({.prefix = "MARKER_ROI_WIDTH_",
            .member = "m_RoiWidth",
            .missing = -1,
            .kinds = kAllMarkers,
            .min = 1,
            .max = kLargestSide,
            .label = "Width",
            .meaning = "width of the region in pixels",
            .otherwise = "the region is empty: the marker will fail",
            .failure = status::kWindowNotCut},
           &CRecipeMarker::m_RoiWidth),
    Marker({.prefix = "MARKER_ROI_HEIGHT_",
            .member = "m_RoiHeight",
            .missing = -1,
            .kinds = kAllMarkers,
            .min = 1,
            .max = kLargestSide,
            .label = "Height",
            .meaning = "height of the region in pixels",
            .otherwise = "the region is empty: the marker will fail",
            .failure = status::kWindowNotCut},
           &CRecipeMarker::m_RoiHeight),
    Marker({.prefix = "MARKER_TYPE_CONTOUR_",
            .member = "m_TypeContour",
            .missing = 0,
            .kinds = kShapeMarkers,
            .optIn = true,
            .choices = kContours,
            .label = "Contour mode",
            .meaning = "the pixel chain, or refined to sub-pixel edge points on the grey image",
            .otherwise = "the marker will fail",
            .failure = status::kContourFailed},
           &CRecipeMarker::m_TypeContour),

    Formula({.prefix = "FORMULA_RESULT_NAME_",
             .member = "m_ResultName",
             .label = "Name",
             .meaning = "the name the result is reported under"},
            &CRecipeFormula::m_ResultName),
    Formula({.prefix = "FORMULA_FORMULATION_",
             .member = "m_Formulation",
             .label = "Formulation",
             .meaning = "the expression over marker results, such as [%1_L]*0.5"},
            &CRecipeFormula::m_Formulation),
};

// Each group's keys stand together, in the order of the groups.
constexpr bool GroupsTogether()
{
    for (std::size_t i = 1; i < std::size(kFields); ++i)
        if (kFields[i].group < kFields[i - 1].group) return false;
    return true;
}
static_assert(GroupsTogether());

}  // namespace

std::span<const RecipeField> RecipeFields() noexcept { return kFields; }

std::span<const RecipeField> RecipeFields(KeyGroup group) noexcept
{
    std::size_t first = 0;
    while (first < std::size(kFields) && kFields[first].group != group) ++first;
    std::size_t last = first;
    while (last < std::size(kFields) && kFields[last].group == group) ++last;
    return std::span<const RecipeField>(kFields).subspan(first, last - first);
}

const RecipeField* FindRecipeField(std::string_view prefix) noexcept
{
    for (const RecipeField& field : kFields)
        if (field.prefix == prefix) return &field;
    return nullptr;
}

std::string_view GroupName(KeyGroup group) noexcept
{
    switch (group) {
    case KeyGroup::Model: return "model";
    case KeyGroup::Marker: return "marker";
    case KeyGroup::Formula: return "formula";
    default: return "count";
    }
}

std::string_view CountKey(KeyGroup group) noexcept
{
    for (const RecipeField& field : RecipeFields(KeyGroup::Count))
        if (field.counts == group) return field.prefix;
    return {};
}

std::span<const FieldChoice> KindNames(KeyGroup group) noexcept
{
    switch (group) {
    case KeyGroup::Model: return kModelKinds;
    case KeyGroup::Marker: return kMarkerKinds;
    default: return {};
    }
}

}  // namespace edgetriangle::recipe
