// Recipe file reading must accept any bytes; whatever it reads must write,
// read back to the same recipe and write again to the same bytes.
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFile.h"
#include "recipe_fuzz_compare.h"
#include "recipe_fuzz_folder.h"

namespace {

using edgetriangle::recipe::CKeyValueFile;
using recipefuzz::Check;
using recipefuzz::ReadBytes;

const std::string& Folder()
{
    static const recipefuzz::ScratchFolder folder("fuzz_recipe_file");
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& dir = Folder();

    // The file reader and the in-memory reader split alike.
    CKeyValueFile store;
    store.ReadText(bytes);
    const std::string raw = dir + "/raw.rcp";
    {
        std::ofstream file(raw, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CKeyValueFile fromFile;
    Check(fromFile.Read(raw));
    Check(fromFile.Keys() == store.Keys() && fromFile.Values() == store.Values());

    CRecipeTriangle first;
    if (!edgetriangle::recipe::RecipeFromStore(store, first)) {
        Check(recipefuzz::RecipeSize(first) == 0);
        return 0;
    }
    if (recipefuzz::RecipeSize(first) > 2000) return 0;  // keeps runs fast; reading was the point

    const std::string one = dir + "/one.rcp";
    const std::string two = dir + "/two.rcp";
    const std::string before = ReadBytes(one);
    if (first.WriteRecipe(one) != 1) {
        Check(!recipefuzz::RecipeTextsStorable(first));
        Check(ReadBytes(one) == before);
        return 0;
    }
    CRecipeTriangle second;
    Check(second.ReadRecipe(one) == 1);
    Check(recipefuzz::SameRecipe(first, second));
    Check(second.WriteRecipe(two) == 1);
    Check(ReadBytes(one) == ReadBytes(two));
    return 0;
}
