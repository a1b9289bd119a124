#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFields.h"
#include "edgetriangle/recipe/RecipeFile.h"
#include "edgetriangle/records/RecipeTriangle.h"

using namespace edgetriangle::recipe;

namespace {

// A valid value that is neither default, so that writing it shows.
double Unusual(const RecipeField& field)
{
    for (const FieldChoice& choice : field.choices)
        if (!field.IsDefault(choice.value)) return choice.value;
    const double step = field.type == KeyType::Real ? 0.125 : 1;
    for (double value : {field.missing + step, field.recordDefault + 2 * step, field.missing - step,
                         field.min + (field.minOpen ? step : 0), field.max})
        if (std::isfinite(value) && field.Accepts(value) && !field.IsDefault(value)) return value;
    ADD_FAILURE() << field.prefix << " has no valid value besides its defaults";
    return field.missing;
}

template <class Record>
double Get(const Record& record, const FieldMember<Record>& member)
{
    return member.integer ? record.*member.integer : record.*member.real;
}

template <class Record>
void Set(Record& record, const FieldMember<Record>& member, double value)
{
    if (member.integer)
        record.*member.integer = static_cast<int>(value);
    else
        record.*member.real = value;
}

CRecipeTriangle OneOfEach()
{
    CRecipeTriangle recipe;
    recipe.AddRecipeModel(CRecipeModel());
    recipe.AddRecipeMarker(CRecipeMarker());
    recipe.AddRecipeFormula(CRecipeFormula());
    return recipe;
}

const CRecipeTriangle ReadBack(const CKeyValueFile& store)
{
    std::string text;
    EXPECT_TRUE(store.Format(text));
    CKeyValueFile again;
    again.ReadText(text);
    CRecipeTriangle read;
    EXPECT_TRUE(RecipeFromStore(again, read));
    return read;
}

TEST(RecipeFields, EveryFieldRoundTripsThroughWriteAndRead)
{
    for (const RecipeField& field : RecipeFields()) {
        SCOPED_TRACE(std::string(field.prefix));
        if (!field.Numbered()) continue;
        CRecipeTriangle recipe = OneOfEach();
        double value = 0;
        if (field.group == KeyGroup::Model) {
            value = Unusual(field);
            Set(recipe.m_RecipeModel[0], field.model, value);
        } else if (field.group == KeyGroup::Marker) {
            value = Unusual(field);
            Set(recipe.m_RecipeMarker[0], field.marker, value);
        } else {
            recipe.m_RecipeFormula[0].*field.text = "a=b [%1_L]";
        }
        CKeyValueFile store;
        ASSERT_TRUE(RecipeToStore(recipe, store));
        EXPECT_NE(store.GetValue(std::string(field.prefix) + "00"), nullptr);
        const CRecipeTriangle read = ReadBack(store);
        ASSERT_EQ(read.m_RecipeModel.size(), 1u);
        ASSERT_EQ(read.m_RecipeMarker.size(), 1u);
        ASSERT_EQ(read.m_RecipeFormula.size(), 1u);
        if (field.group == KeyGroup::Model)
            EXPECT_EQ(Get(read.m_RecipeModel[0], field.model), value);
        else if (field.group == KeyGroup::Marker)
            EXPECT_EQ(Get(read.m_RecipeMarker[0], field.marker), value);
        else
            EXPECT_EQ(read.m_RecipeFormula[0].*field.text, "a=b [%1_L]");
    }
}

TEST(RecipeFields, MissingKeysReadAsTheirFileDefault)
{
    CKeyValueFile store;
    store.ReadText("MODEL_COUNT=1\nMARKER_COUNT=1\nFORMULA_COUNT=1\n");
    CRecipeTriangle read;
    ASSERT_TRUE(RecipeFromStore(store, read));
    for (const RecipeField& key : RecipeFields()) {
        SCOPED_TRACE(std::string(key.prefix));
        if (key.group == KeyGroup::Model) {
            EXPECT_EQ(Get(read.m_RecipeModel[0], key.model), key.missing);
            EXPECT_EQ(Get(CRecipeModel(), key.model), key.recordDefault);
        } else if (key.group == KeyGroup::Marker) {
            EXPECT_EQ(Get(read.m_RecipeMarker[0], key.marker), key.missing);
            EXPECT_EQ(Get(CRecipeMarker(), key.marker), key.recordDefault);
        } else if (key.group == KeyGroup::Formula) {
            EXPECT_EQ(read.m_RecipeFormula[0].*key.text, "");
        }
    }
}

// The writer writes exactly the catalogue's keys, in its order, opt-in keys
// only when they differ from what their absence reads as.
TEST(RecipeFields, TheWriterFollowsTheCatalogue)
{
    for (const bool optInSet : {false, true}) {
        CRecipeTriangle recipe = OneOfEach();
        for (const RecipeField& field : RecipeFields()) {
            if (!field.optIn) continue;
            if (field.group == KeyGroup::Model)
                Set(recipe.m_RecipeModel[0], field.model, optInSet ? Unusual(field) : field.missing);
            if (field.group == KeyGroup::Marker)
                Set(recipe.m_RecipeMarker[0], field.marker, optInSet ? Unusual(field) : field.missing);
        }
        CKeyValueFile store;
        ASSERT_TRUE(RecipeToStore(recipe, store));
        std::vector<std::string> expected;
        for (const RecipeField& field : RecipeFields())
            if (!field.optIn || optInSet)
                expected.push_back(std::string(field.prefix) + (field.Numbered() ? "00" : ""));
        EXPECT_EQ(store.Keys(), expected);
    }
}

TEST(RecipeFields, TheCatalogueIsConsistent)
{
    std::set<std::string> members[4], prefixes;
    for (const RecipeField& field : RecipeFields()) {
        SCOPED_TRACE(std::string(field.prefix));
        EXPECT_TRUE(prefixes.insert(std::string(field.prefix)).second);
        EXPECT_EQ(FindRecipeField(field.prefix), &field);
        EXPECT_FALSE(field.label.empty());
        EXPECT_FALSE(field.meaning.empty());
        EXPECT_EQ(field.Numbered(), field.prefix.back() == '_');
        if (field.Numbered()) {
            EXPECT_TRUE(members[static_cast<int>(field.group)].insert(std::string(field.member)).second);
        } else {
            EXPECT_EQ(CountKey(field.counts), field.prefix);
        }
        const int accessors = (field.model.integer != nullptr) + (field.model.real != nullptr) +
                              (field.marker.integer != nullptr) + (field.marker.real != nullptr) +
                              (field.text != nullptr);
        EXPECT_EQ(accessors, field.Numbered() ? 1 : 0);
        if (!field.choices.empty() || field.HasRange()) {
            EXPECT_FALSE(field.otherwise.empty());
        }
        if (field.optIn) {
            EXPECT_TRUE(field.Accepts(field.missing)) << "an opt-in key's absence must mean 'off'";
        }
    }
}

}  // namespace
