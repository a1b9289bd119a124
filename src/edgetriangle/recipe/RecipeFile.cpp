#include "edgetriangle/recipe/RecipeFile.h"

#include <array>

#include <exception>
#include <string_view>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/recipe/RecipeKeys.h"

namespace edgetriangle::recipe {
namespace {

using framework::FormatFixed;
using framework::FormatInt;
using framework::ParseInt;
using framework::ParseReal;

// One numeric field of a record: exactly one of the two members is set.
// `missing` is the value of an absent key, which is not always the
// record's own default. An optional key is written only when its value is
// not 0, so recipes that do not use it keep their files as they were.
template <class Record>
struct FieldKey {
    std::string_view prefix;
    int Record::*integer;
    double Record::*real;
    double missing;
    bool optional = false;
};

constexpr FieldKey<CRecipeModel> kModelKeys[] = {
    {"MODEL_TYPE_BAND_", &CRecipeModel::m_TypeBand, nullptr, 3},
    {"MODEL_TYPE_DATA_", &CRecipeModel::m_TypeData, nullptr, 0},
    {"MODEL_TYPE_METHOD_", &CRecipeModel::m_TypeMethod, nullptr, 0},
    {"MODEL_SCORE_THRES_", nullptr, &CRecipeModel::m_ScoreThres, 0.8},
    {"MODEL_SOCRE_STOP_", nullptr, &CRecipeModel::m_ScoreStop, 0.95},
    {"MODEL_LEVEL_FIRST_", &CRecipeModel::m_LevelFirst, nullptr, 4},
    {"MODEL_LEVEL_SECOND_", &CRecipeModel::m_LevelSecond, nullptr, 1},
    {"MODEL_LEVEL_RANGE_", &CRecipeModel::m_LevelRange, nullptr, 10},
    {"MODEL_TYPE_SUBPIXEL_", &CRecipeModel::m_TypeSubpixel, nullptr, 0, true},
};

constexpr FieldKey<CRecipeMarker> kMarkerKeys[] = {
    {"MARKER_TYPE_BAND_", &CRecipeMarker::m_TypeBand, nullptr, 3},
    {"MARKER_TYPE_SUBPIXEL_", &CRecipeMarker::m_TypeSubpixel, nullptr, 1},
    {"MARKER_TYPE_PREPROCESS_", &CRecipeMarker::m_TypePreprocess, nullptr, 0},
    {"MARKER_MEASURE_TYPE_", &CRecipeMarker::m_MeasureType, nullptr, 0},
    {"MARKER_EDGE_LEFT_", &CRecipeMarker::m_EdgeLeft, nullptr, 1},
    {"MARKER_EDGE_RIGHT_", &CRecipeMarker::m_EdgeRight, nullptr, 0},
    {"MARKER_EDGE_KERNEL_SIZE_", &CRecipeMarker::m_EdgeKernelSize, nullptr, 4},
    {"MARKER_EDGE_KERNEL_SIGMA_", nullptr, &CRecipeMarker::m_EdgeKernelSigma, 1.0},
    {"MARKER_EDGE_ANGLE_", nullptr, &CRecipeMarker::m_EdgeAngle, 0.0},
    {"MARKER_EDGE_THRESHOLD_", nullptr, &CRecipeMarker::m_EdgeThreshold, 5.0},
    {"MARKER_EDGE_POSI_THRES_", nullptr, &CRecipeMarker::m_EdgePosiThres, 5.0},
    {"MARKER_EDGE_NEGA_THRES_", nullptr, &CRecipeMarker::m_EdgeNegaThres, -5.0},
    {"MARKER_EDGE_DIRECTION_", &CRecipeMarker::m_EdgeDirection, nullptr, 1},
    {"MARKER_EDGE_SEARCH_TYPE_", &CRecipeMarker::m_EdgeSearchType, nullptr, 0},
    {"MARKER_ITERATION_", &CRecipeMarker::m_Iteration, nullptr, 0},
    {"MARKER_LENGTH_", nullptr, &CRecipeMarker::m_Length, 20.0},
    {"MARKER_LENGTH_VARIATION_", nullptr, &CRecipeMarker::m_LengthVariation, 5.0},
    {"MARKER_CIRCLE_THRESHOLD_", &CRecipeMarker::m_CircleThreshold, nullptr, 20},
    {"MARKER_CIRCLE_BLOB_MARGIN_", &CRecipeMarker::m_CircleBlobMargin, nullptr, 3},
    {"MARKER_ROI_LEFT_", &CRecipeMarker::m_RoiLeft, nullptr, -1},
    {"MARKER_ROI_TOP_", &CRecipeMarker::m_RoiTop, nullptr, -1},
    {"MARKER_ROI_WIDTH_", &CRecipeMarker::m_RoiWidth, nullptr, -1},
    {"MARKER_ROI_HEIGHT_", &CRecipeMarker::m_RoiHeight, nullptr, -1},
    {"MARKER_TYPE_CONTOUR_", &CRecipeMarker::m_TypeContour, nullptr, 0, true},
};

constexpr std::string_view kFormulaNameKey = "FORMULA_RESULT_NAME_";
constexpr std::string_view kFormulaTextKey = "FORMULA_FORMULATION_";

// Integer values of a recipe lose every grave accent before conversion, so
// "1`024" reads as 1024.
int ParseFieldInt(std::string_view text)
{
    if (text.find('`') == std::string_view::npos) return ParseInt(text);
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (c != '`') kept += c;
    }
    return ParseInt(kept);
}

// A count key: plain conversion, negative as 0, kRefusedCount when too large.
long long ReadCount(const CKeyValueFile& store, std::string_view key)
{
    const std::string* value = store.GetValue(key);
    const int count = value == nullptr ? 0 : ParseInt(*value);
    if (count < 0) return 0;
    return count > kMaxStoredCount ? kRefusedCount : count;
}

template <class Record, std::size_t N>
void ReadFields(const CKeyValueFile& store, const FieldKey<Record> (&keys)[N], std::string_view suffix,
                std::string& key, Record& record)
{
    for (const FieldKey<Record>& field : keys) {
        key.assign(field.prefix).append(suffix);
        const std::string* value = store.GetValue(key);
        if (field.integer != nullptr) {
            record.*field.integer = value != nullptr ? ParseFieldInt(*value) : static_cast<int>(field.missing);
        } else {
            record.*field.real = value != nullptr ? ParseReal(*value) : field.missing;
        }
    }
}

template <class Record, std::size_t N>
void WriteFields(const FieldKey<Record> (&keys)[N], const Record& record, std::string_view suffix,
                 std::string& key, CKeyValueFile& store)
{
    for (const FieldKey<Record>& field : keys) {
        if (field.optional && field.integer != nullptr && record.*field.integer == 0) continue;
        key.assign(field.prefix).append(suffix);
        if (field.integer != nullptr) {
            store.SetValue(key, FormatInt(record.*field.integer));
        } else {
            store.SetValue(key, FormatFixed(record.*field.real, 8));
        }
    }
}

std::string_view TextOrEmpty(const std::string* value) noexcept
{
    return value != nullptr ? std::string_view(*value) : std::string_view();
}

}  // namespace

std::string IndexSuffix(std::size_t index)
{
    std::string text = FormatInt(static_cast<long long>(index));
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

bool RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe)
{
    long long budget = kMaxTotalRecords;
    return RecipeFromStore(store, recipe, budget) == RecipeRead::Done;
}

long long RecipeRecordCount(const CKeyValueFile& store)
{
    const long long models = ReadCount(store, "MODEL_COUNT");
    const long long markers = ReadCount(store, "MARKER_COUNT");
    const long long formulas = ReadCount(store, "FORMULA_COUNT");
    if (models < 0 || markers < 0 || formulas < 0) return kRefusedCount;
    return models + markers + formulas;
}

RecipeRead RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe, long long& budget)
{
    recipe.Reset();
    const long long models = ReadCount(store, "MODEL_COUNT");
    const long long markers = ReadCount(store, "MARKER_COUNT");
    const long long formulas = ReadCount(store, "FORMULA_COUNT");
    if (models < 0 || markers < 0 || formulas < 0) return RecipeRead::Refused;
    if (models + markers + formulas > budget) return RecipeRead::OverBudget;
    budget -= models + markers + formulas;

    recipe.m_RecipeModel.reserve(static_cast<std::size_t>(models));
    recipe.m_RecipeMarker.reserve(static_cast<std::size_t>(markers));
    recipe.m_RecipeFormula.reserve(static_cast<std::size_t>(formulas));
    std::string key;
    for (long long i = 0; i < models; ++i) {
        CRecipeModel model;
        ReadFields(store, kModelKeys, IndexSuffix(static_cast<std::size_t>(i)), key, model);
        recipe.m_RecipeModel.push_back(model);
    }
    for (long long i = 0; i < markers; ++i) {
        CRecipeMarker marker;
        ReadFields(store, kMarkerKeys, IndexSuffix(static_cast<std::size_t>(i)), key, marker);
        recipe.m_RecipeMarker.push_back(marker);
    }
    for (long long i = 0; i < formulas; ++i) {
        const std::string suffix = IndexSuffix(static_cast<std::size_t>(i));
        CRecipeFormula formula;
        key.assign(kFormulaNameKey).append(suffix);
        formula.m_ResultName = TextOrEmpty(store.GetValue(key));
        key.assign(kFormulaTextKey).append(suffix);
        formula.m_Formulation = TextOrEmpty(store.GetValue(key));
        recipe.m_RecipeFormula.push_back(std::move(formula));
    }
    return RecipeRead::Done;
}

bool RecipeToStore(const CRecipeTriangle& recipe, CKeyValueFile& store)
{
    const std::size_t models = recipe.m_RecipeModel.size();
    const std::size_t markers = recipe.m_RecipeMarker.size();
    const std::size_t formulas = recipe.m_RecipeFormula.size();
    constexpr auto kMax = static_cast<std::size_t>(kMaxStoredCount);
    if (models > kMax || markers > kMax || formulas > kMax) return false;

    store.SetValue("MODEL_COUNT", FormatInt(static_cast<long long>(models)));
    store.SetValue("MARKER_COUNT", FormatInt(static_cast<long long>(markers)));
    store.SetValue("FORMULA_COUNT", FormatInt(static_cast<long long>(formulas)));
    std::string key;
    for (std::size_t i = 0; i < models; ++i) {
        WriteFields(kModelKeys, recipe.m_RecipeModel[i], IndexSuffix(i), key, store);
    }
    for (std::size_t i = 0; i < markers; ++i) {
        WriteFields(kMarkerKeys, recipe.m_RecipeMarker[i], IndexSuffix(i), key, store);
    }
    for (std::size_t i = 0; i < formulas; ++i) {
        const std::string suffix = IndexSuffix(i);
        key.assign(kFormulaNameKey).append(suffix);
        store.SetValue(key, recipe.m_RecipeFormula[i].m_ResultName);
        key.assign(kFormulaTextKey).append(suffix);
        store.SetValue(key, recipe.m_RecipeFormula[i].m_Formulation);
    }
    return true;
}

bool ReadRecipeFile(const std::string& path, CRecipeTriangle& recipe)
{
    long long budget = kMaxTotalRecords;
    return ReadRecipeFile(path, recipe, budget) == RecipeRead::Done;
}

RecipeRead ReadRecipeFile(const std::string& path, CRecipeTriangle& recipe, long long& budget)
{
    recipe.Reset();
    CKeyValueFile store;
    if (!store.Read(path)) return RecipeRead::Refused;
    return RecipeFromStore(store, recipe, budget);
}

bool WriteRecipeFile(const std::string& path, const CRecipeTriangle& recipe)
{
    CKeyValueFile store;
    return RecipeToStore(recipe, store) && store.Write(path);
}

namespace {

template <class Record, std::size_t N>
void Describe(const FieldKey<Record> (&fields)[N], KeyGroup group, RecipeKey*& out)
{
    const Record defaults;
    for (const FieldKey<Record>& field : fields) {
        const bool integer = field.integer != nullptr;
        *out++ = {field.prefix, group, integer ? KeyType::Integer : KeyType::Real, field.missing,
                  integer ? static_cast<double>(defaults.*field.integer) : defaults.*field.real};
    }
}

}  // namespace

std::span<const RecipeKey> RecipeKeys() noexcept
{
    constexpr std::size_t kCount = 3 + std::size(kModelKeys) + std::size(kMarkerKeys) + 2;
    static const std::array<RecipeKey, kCount> keys = [] {
        std::array<RecipeKey, kCount> all{};
        RecipeKey* out = all.data();
        *out++ = {"MODEL_COUNT", KeyGroup::Count, KeyType::Integer, 0, 0};
        *out++ = {"MARKER_COUNT", KeyGroup::Count, KeyType::Integer, 0, 0};
        *out++ = {"FORMULA_COUNT", KeyGroup::Count, KeyType::Integer, 0, 0};
        Describe(kModelKeys, KeyGroup::Model, out);
        Describe(kMarkerKeys, KeyGroup::Marker, out);
        *out++ = {kFormulaNameKey, KeyGroup::Formula, KeyType::Text, 0, 0};
        *out++ = {kFormulaTextKey, KeyGroup::Formula, KeyType::Text, 0, 0};
        return all;
    }();
    return keys;
}

}  // namespace edgetriangle::recipe

using namespace edgetriangle::recipe;

CRecipeTriangle::CRecipeTriangle(const CString& path) { ReadRecipe(path); }

int CRecipeTriangle::ReadRecipe(const CString& path)
{
    try {
        return ReadRecipeFile(path, *this) ? 1 : 0;
    } catch (const std::exception&) {
        Reset();
        return 0;
    }
}

int CRecipeTriangle::WriteRecipe(const CString& path) const
{
    try {
        return WriteRecipeFile(path, *this) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
