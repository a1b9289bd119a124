// The edgetriangle command run as a user runs it: a subprocess on the
// rendered sample part in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace tool_test {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

inline std::string Slurp(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SampleTool : public ::testing::Test {
protected:
    // One suite at a time uses it: each suite renders its own folder first.
    static inline fs::path dir;

    static void RenderSample(const std::string& folder)
    {
        const char* tmp = std::getenv("EDGETRIANGLE_TEST_TMP");
        dir = fs::path(tmp ? tmp : "/tmp") / folder;
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string command = std::string(EDGETRIANGLE_RENDER_SAMPLE) + " " + dir.string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static Outcome Exec(const std::string& arguments)
    {
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string command = std::string(EDGETRIANGLE_TOOL) + " " + arguments + " >" + out.string() +
                                    " 2>" + err.string();
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    }

    static std::string Sample(const std::string& name) { return (dir / name).string(); }
    static std::string InspectArgs(const std::string& recipe = "part.recipe")
    {
        return "inspect --recipe " + Sample(recipe) + " --model " + Sample("model.png") + " --source " +
               Sample("source.png");
    }
};

}  // namespace tool_test
