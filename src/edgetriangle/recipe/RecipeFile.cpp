#include "edgetriangle/recipe/RecipeFile.h"

#include <cmath>
#include <limits>

#include <exception>
#include <string_view>

#include "edgetriangle/framework/NumberText.h"
#include "edgetriangle/recipe/RecipeFields.h"

namespace edgetriangle::recipe {
namespace {

using framework::FormatFixed;
using framework::FormatInt;
using framework::ParseInt;
using framework::ParseReal;

// A value that is not a plain number, as NaN: the field's user refuses it.
double ParseStrictReal(std::string_view text)
{
    std::size_t consumed = 0;
    const double value = ParseReal(text, &consumed);
    if (consumed == 0) return std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = consumed; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t') return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// A count key: plain conversion, negative as 0, kRefusedCount when too large.
long long ReadCount(const CKeyValueFile& store, std::string_view key)
{
    const std::string* value = store.GetValue(key);
    const int count = value == nullptr ? 0 : ParseInt(*value);
    if (count < 0) return 0;
    return count > kMaxStoredCount ? kRefusedCount : count;
}

template <class Record>
const FieldMember<Record>& MemberOf(const RecipeField& field) noexcept;
template <>
const FieldMember<CRecipeModel>& MemberOf(const RecipeField& field) noexcept { return field.model; }
template <>
const FieldMember<CRecipeMarker>& MemberOf(const RecipeField& field) noexcept { return field.marker; }

template <class Record>
void ReadFields(const CKeyValueFile& store, KeyGroup group, std::string_view suffix, std::string& key,
                Record& record)
{
    for (const RecipeField& field : RecipeFields(group)) {
        const FieldMember<Record>& member = MemberOf<Record>(field);
        key.assign(field.prefix).append(suffix);
        const std::string* value = store.GetValue(key);
        if (member.integer != nullptr) {
            record.*member.integer = value != nullptr ? ParseFieldInt(*value) : static_cast<int>(field.missing);
        } else {
            record.*member.real = value == nullptr ? field.missing
                                  : field.strict   ? ParseStrictReal(*value)
                                                   : ParseReal(*value);
        }
    }
}

template <class Record>
void WriteFields(KeyGroup group, const Record& record, std::string_view suffix, std::string& key,
                 CKeyValueFile& store)
{
    for (const RecipeField& field : RecipeFields(group)) {
        const FieldMember<Record>& member = MemberOf<Record>(field);
        const double value = member.integer != nullptr ? record.*member.integer : record.*member.real;
        // -0 is written, so that it reads back as it was.
        if (field.optIn && value == field.missing && !std::signbit(value)) continue;
        key.assign(field.prefix).append(suffix);
        if (member.integer != nullptr) {
            store.SetValue(key, FormatInt(record.*member.integer));
        } else {
            store.SetValue(key, FormatFixed(record.*member.real, 8));
        }
    }
}

void ReadTexts(const CKeyValueFile& store, std::string_view suffix, std::string& key, CRecipeFormula& formula)
{
    for (const RecipeField& field : RecipeFields(KeyGroup::Formula)) {
        key.assign(field.prefix).append(suffix);
        const std::string* value = store.GetValue(key);
        formula.*field.text = value != nullptr ? *value : std::string();
    }
}

void WriteTexts(const CRecipeFormula& formula, std::string_view suffix, std::string& key, CKeyValueFile& store)
{
    for (const RecipeField& field : RecipeFields(KeyGroup::Formula)) {
        key.assign(field.prefix).append(suffix);
        store.SetValue(key, formula.*field.text);
    }
}

}  // namespace

// Integer values of a recipe lose every grave accent before conversion, so
// "1`024" reads as 1024.
int ParseFieldInt(std::string_view text)
{
    // Text without an accent is converted directly, which avoids a copy for ordinary values.
    if (text.find('`') == std::string_view::npos) return ParseInt(text);
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (c != '`') kept += c;
    }
    return ParseInt(kept);
}

std::string IndexSuffix(std::size_t index)
{
    std::string text = FormatInt(static_cast<long long>(index));
    // Only indexes 0 to 9 need padding: 7 becomes "07", while 12 and 100 stay as they are. Reading
    // and writing both build their keys with this function, so they have to change together.
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

bool RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe)
{
    // One recipe holds at most 3 x 100000 = 300000 records, so this budget of 1000000 cannot run
    // out here and failure means a refused count.
    long long budget = kMaxTotalRecords;
    return RecipeFromStore(store, recipe, budget) == RecipeRead::Done;
}

long long RecipeRecordCount(const CKeyValueFile& store)
{
    const long long models = ReadCount(store, CountKey(KeyGroup::Model));
    const long long markers = ReadCount(store, CountKey(KeyGroup::Marker));
    const long long formulas = ReadCount(store, CountKey(KeyGroup::Formula));
    if (models < 0 || markers < 0 || formulas < 0) return kRefusedCount;
    return models + markers + formulas;
}

RecipeRead RecipeFromStore(const CKeyValueFile& store, CRecipeTriangle& recipe, long long& budget)
{
    recipe.Reset();
    const long long models = ReadCount(store, CountKey(KeyGroup::Model));
    const long long markers = ReadCount(store, CountKey(KeyGroup::Marker));
    const long long formulas = ReadCount(store, CountKey(KeyGroup::Formula));
    if (models < 0 || markers < 0 || formulas < 0) return RecipeRead::Refused;
    if (models + markers + formulas > budget) return RecipeRead::OverBudget;
    budget -= models + markers + formulas;

    recipe.m_RecipeModel.reserve(static_cast<std::size_t>(models));
    recipe.m_RecipeMarker.reserve(static_cast<std::size_t>(markers));
    recipe.m_RecipeFormula.reserve(static_cast<std::size_t>(formulas));
    std::string key;
    for (long long i = 0; i < models; ++i) {
        CRecipeModel model;
        ReadFields(store, KeyGroup::Model, IndexSuffix(static_cast<std::size_t>(i)), key, model);
        recipe.m_RecipeModel.push_back(model);
    }
    for (long long i = 0; i < markers; ++i) {
        CRecipeMarker marker;
        ReadFields(store, KeyGroup::Marker, IndexSuffix(static_cast<std::size_t>(i)), key, marker);
        recipe.m_RecipeMarker.push_back(marker);
    }
    for (long long i = 0; i < formulas; ++i) {
        CRecipeFormula formula;
        ReadTexts(store, IndexSuffix(static_cast<std::size_t>(i)), key, formula);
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

    store.SetValue(CountKey(KeyGroup::Model), FormatInt(static_cast<long long>(models)));
    store.SetValue(CountKey(KeyGroup::Marker), FormatInt(static_cast<long long>(markers)));
    store.SetValue(CountKey(KeyGroup::Formula), FormatInt(static_cast<long long>(formulas)));
    std::string key;
    for (std::size_t i = 0; i < models; ++i) {
        WriteFields(KeyGroup::Model, recipe.m_RecipeModel[i], IndexSuffix(i), key, store);
    }
    for (std::size_t i = 0; i < markers; ++i) {
        WriteFields(KeyGroup::Marker, recipe.m_RecipeMarker[i], IndexSuffix(i), key, store);
    }
    for (std::size_t i = 0; i < formulas; ++i) {
        WriteTexts(recipe.m_RecipeFormula[i], IndexSuffix(i), key, store);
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
    // Emptied before the file is opened, so an unreadable path also leaves no records of an
    // earlier recipe behind.
    recipe.Reset();
    CKeyValueFile store;
    if (!store.Read(path)) return RecipeRead::Refused;
    return RecipeFromStore(store, recipe, budget);
}

bool WriteRecipeFile(const std::string& path, const CRecipeTriangle& recipe)
{
    // Starting from an empty store means the new file holds only keys known here; other lines of
    // the old file are not carried over. A name or formula with a line break makes Write fail
    // before the old file is replaced.
    CKeyValueFile store;
    return RecipeToStore(recipe, store) && store.Write(path);
}

}  // namespace edgetriangle::recipe

using namespace edgetriangle::recipe;

// The result of the read is dropped, so a failed load shows only as an empty recipe.
CRecipeTriangle::CRecipeTriangle(const CString& path) { ReadRecipe(path); }

int CRecipeTriangle::ReadRecipe(const CString& path)
{
    try {
        return ReadRecipeFile(path, *this) ? 1 : 0;
    } catch (const std::exception&) {
        // An exception may come after some records were added, so the partly built recipe is
        // emptied before failure is reported.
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
