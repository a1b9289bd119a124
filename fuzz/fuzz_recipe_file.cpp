// Recipe file reading must accept any bytes; whatever it reads must write,
// read back to the same recipe and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "edgetriangle/recipe/KeyValueFile.h"
#include "edgetriangle/recipe/RecipeFile.h"
#include "recipe_fuzz_compare.h"

namespace {

using edgetriangle::recipe::CKeyValueFile;

struct Workspace {
    std::string dir;
    Workspace()
    {
        // Memory-backed when possible: every write is flushed to the disk.
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/fuzz_recipe_file-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
    }
    ~Workspace()
    {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
};

const Workspace& Space()
{
    static const Workspace workspace;
    return workspace;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& dir = Space().dir;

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
