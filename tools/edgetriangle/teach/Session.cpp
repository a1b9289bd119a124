#include "Session.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include <edgetriangle/EdgeTriangle.h>

#include "results/Batch.h"
#include "../Commands.h"
#include "../FormulaSyntax.h"
#include "../Lint.h"
#include "results/MapOntoPlane.h"
#include "results/ResultOutput.h"
#include "results/StatusText.h"
#include "ProfileJson.h"

namespace edgetriangle::tool::teach {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

Reply JsonReply(const Json& json) { return {200, JsonLine(json), "application/json"}; }

bool RecipeText(const CRecipeTriangle& recipe, std::string& text) { return recipe::RecipeToText(recipe, text); }

// Splits at newlines and drops one trailing carriage return per line, so both line-ending styles
// give the same lines. Empty lines are kept to preserve line numbers: "a\r\n\nb\n" gives "a", ""
// and "b", with no extra entry for the final newline.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

Json LintJson(const std::vector<LintFinding>& findings)
{
    Json list = Json::array();
    for (const LintFinding& f : findings) list.push_back({{"line", f.line}, {"message", f.message}});
    return list;
}

// The window each marker really measures on the model image (the marker
// frame), null where none can be cut.
Json MarkerWindows(const CRecipeTriangle& recipe, const CQelImageData& model)
{
    Json windows = Json::array();
    for (const CRecipeMarker& marker : recipe.m_RecipeMarker) {
        CRect window;
        if (edge::MarkerWindow(marker, model.GetWidth(), model.GetHeight(), window))
            windows.push_back({{"left", window.left}, {"top", window.top}, {"width", window.Width()},
                               {"height", window.Height()}});
        else
            windows.push_back(nullptr);
    }
    return windows;
}

Json FormulaChecks(CRecipeTriangle& recipe)
{
    Json list = Json::array();
    for (const CRecipeFormula& f : recipe.m_RecipeFormula) {
        CString readable;
        const int ok = CEdgeTriangle::CheckFormulationString(f.m_Formulation, readable, &recipe);
        Json check = {{"readable", readable}, {"ok", ok == 1}};
        if (ok != 1) {
            const std::string problem = ReferenceProblem(f.m_Formulation, recipe.m_RecipeMarker.size());
            check["problem"] = problem.empty() ? "a reference is malformed or names no marker" : problem;
        }
        list.push_back(std::move(check));
    }
    return list;
}

// Digits only, without leading zeros, below a billion: anything else names
// nothing.
long ParseNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return -1;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    return std::stol(text);
}

// What one request may ask of the server, so that every answer comes
// within a few seconds: 16 full-resolution model searches on a 5 MP image
// take about 2 s. The library itself takes up to 100000 of each.
constexpr std::size_t kTeachModels = 16, kTeachMarkers = 10000, kTeachFormulas = 10000;

// Why the teach server does not work on the recipe, or "".
std::string TooLargeToTeach(const CRecipeTriangle& recipe)
{
    const auto over = [](std::size_t count, std::size_t most, const char* what) {
        return count <= most ? std::string()
                             : "the recipe has " + std::to_string(count) + " " + what + "; teach works on at most " +
                                   std::to_string(most) + " (inspect and lint take up to 100000)";
    };
    for (const std::string& reason : {over(recipe.m_RecipeModel.size(), kTeachModels, "models"),
                                      over(recipe.m_RecipeMarker.size(), kTeachMarkers, "markers"),
                                      over(recipe.m_RecipeFormula.size(), kTeachFormulas, "formulas")})
        if (!reason.empty()) return reason;
    return "";
}

// Puts the model image beside the recipe under the recipe's stem: "parts/a.txt" gives
// "parts/a.model.png". An empty recipe name gives an empty path, which ModelName reads as "not
// saved".
std::string TaughtModelPath(const std::string& recipe)
{
    if (recipe.empty()) return "";
    fs::path path(recipe);
    return (path.parent_path() / (path.stem().string() + ".model.png")).string();
}

}  // namespace

Reply Refusal(int status, const std::string& reason)
{
    return {status, JsonLine(Json{{"error", reason}}), "application/json"};
}

bool Session::Open(const Files& files, std::string& error)
{
    m_Files = files;
    m_TaughtModelPath = TaughtModelPath(files.recipe);
    auto model = std::make_shared<CQelImageData>();
    if (!model->LoadImageA(files.model)) {
        const std::string problem = FileProblem(files.model);
        error = files.model + ": cannot read the model image: " +
                (problem.empty() ? "not a readable PGM/PPM, PNG or BMP image" : problem);
        return false;
    }
    m_Model = model;
    m_Models = {{0, model}};
    std::error_code code;
    if (!files.recipe.empty() && fs::exists(files.recipe, code)) {
        if (!m_Recipe.ReadRecipe(files.recipe)) {
            const std::string problem = FileProblem(files.recipe);
            error = files.recipe + ": cannot read the recipe: " +
                    (problem.empty() ? "a count above 100000, or out of memory" : problem);
            return false;
        }
        if (const std::string reason = TooLargeToTeach(m_Recipe); !reason.empty()) {
            error = files.recipe + ": " + reason;
            return false;
        }
    } else {
        m_Recipe.AddRecipeModel(CRecipeModel());
    }
    m_Loaded.assign(files.sources.size(), nullptr);
    return true;
}

// Copies the recipe but shares the model image. All three members are read under one lock, so the
// revision belongs to the recipe beside it. The caller must not already hold m_Lock, which is not
// recursive.
Session::Snapshot Session::Current() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return {m_Recipe, m_Model, m_Revision};
}

void Session::SetCalibration(const std::string& path, const CCalibration& calibration)
{
    m_CalibrationPath = path;
    m_Calibration = calibration;
}

long Session::Which(const std::string& which) const
{
    if (which == "model") return -1;
    const long index = ParseNumber(which);
    // With three sources "2" gives 2, while "3" and "abc" give -2: ParseNumber's own -1 must not
    // pass through, as it would mean the model image here.
    return index >= 0 && static_cast<std::size_t>(index) < m_Files.sources.size() ? index : -2;
}

// Returns the cached image or loads it, null with a reason on failure. The index must already be
// in range, which callers ensure through Which or their own check. A failed load is not stored, so
// the next request tries the file again.
std::shared_ptr<const CQelImageData> Session::Source(std::size_t index, std::string& error) const
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Loaded[index]) return m_Loaded[index];
    }
    // Loading runs outside the lock so a slow file does not hold up other requests. Two threads
    // may therefore load the same image at once; the first to store wins, and both return the
    // stored one.
    auto image = std::make_shared<CQelImageData>();
    if (!image->LoadImageA(m_Files.sources[index])) {
        const std::string problem = FileProblem(m_Files.sources[index]);
        error = "cannot read the image: " +
                (problem.empty() ? std::string("not a readable PGM/PPM, PNG or BMP image") : problem);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Loaded[index]) m_Loaded[index] = image;
    return m_Loaded[index];
}

// Takes m_Lock itself, so it must be called without the lock held.
std::string Session::ModelName() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_ModelTaught) return m_Files.model;
    return m_TaughtModelPath.empty() ? "taught model (not saved: no recipe file)" : m_TaughtModelPath;
}

Reply Session::Recipe() const
{
    std::string text;
    if (!RecipeText(Current().recipe, text)) return Refusal(500, "the recipe cannot be written as a file");
    return {200, text, "text/plain; charset=utf-8"};
}

Reply Session::ReplaceRecipe(const std::string& text)
{
    if (text.find('\0') != std::string::npos) return Refusal(400, "the recipe text holds a NUL byte");
    CRecipeTriangle read;
    if (!recipe::RecipeFromText(text, read))
        return Refusal(422, "a count above 100000: the library refuses the recipe");
    if (const std::string reason = TooLargeToTeach(read); !reason.empty()) return Refusal(422, reason);
    std::string canonical;
    if (!RecipeText(read, canonical)) return Refusal(422, "the recipe cannot be written as a file");
    const auto model = Current().model;
    const std::vector<LintFinding> findings = LintLines(Lines(text), *model, &read);
    Json answer;
    answer["formulas"] = FormulaChecks(read);
    answer["lint"] = LintJson(findings);
    answer["windows"] = MarkerWindows(read, *model);
    std::uint64_t revision = 0;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Recipe = std::move(read);
        revision = ++m_Revision;
    }
    answer["revision"] = revision;
    answer["recipe"] = canonical;
    return JsonReply(answer);
}

Reply Session::Images() const
{
    Json answer;
    const auto model = Current().model;
    answer["model"] = {{"name", ModelName()}, {"width", model->GetWidth()}, {"height", model->GetHeight()}};
    answer["sources"] = Json::array();
    for (std::size_t i = 0; i < m_Files.sources.size(); ++i)
        answer["sources"].push_back({{"index", i}, {"name", m_Files.sources[i]}});
    answer["recipe"] = m_Files.recipe.empty() ? Json(nullptr) : Json(m_Files.recipe);
    // The page names the plane values' unit as the calibration file does.
    if (m_Calibration) answer["plane_unit"] = m_Calibration->m_Unit;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        answer["model_version"] = m_ModelVersion;
    }
    return JsonReply(answer);
}

Reply Session::Image(const std::string& which) const
{
    const long index = Which(which);
    // At most 40 characters of the request are echoed. With three sources the hint reads "0 to 2".
    if (index == -2) return Refusal(404, "no image '" + which.substr(0, 40) + "': use model or 0 to " +
                                             std::to_string(static_cast<long>(m_Files.sources.size()) - 1));
    std::string error;
    const auto image = index == -1 ? Current().model : Source(static_cast<std::size_t>(index), error);
    if (!image) return Refusal(422, error);
    std::vector<unsigned char> bytes;
    if (!imagelib::EncodePng(*image, bytes)) return Refusal(422, "the image cannot be encoded as PNG");
    return {200, std::string(bytes.begin(), bytes.end()), "image/png"};
}

// Hands out the engine returned last, or a new one when none is idle, so a request never waits for
// another to finish. The pool grows to at most the largest number of engines borrowed at once.
std::unique_ptr<CEdgeTriangle> Session::BorrowEngine() const
{
    {
        std::lock_guard<std::mutex> lock(m_EngineLock);
        if (!m_IdleEngines.empty()) {
            std::unique_ptr<CEdgeTriangle> engine = std::move(m_IdleEngines.back());
            m_IdleEngines.pop_back();
            return engine;
        }
    }
    return std::make_unique<CEdgeTriangle>();
}

// Takes ownership back. The caller must have copied whatever it needs from the engine, because
// another thread may borrow it immediately.
void Session::ReturnEngine(std::unique_ptr<CEdgeTriangle> engine) const
{
    std::lock_guard<std::mutex> lock(m_EngineLock);
    m_IdleEngines.push_back(std::move(engine));
}

Reply Session::Inspect(const std::string& which) const
{
    const long index = Which(which);
    if (index == -2) return Refusal(404, "no image '" + which.substr(0, 40) + "'");
    Snapshot now = Current();
    Inspection inspection;
    inspection.modelWidth = now.model->GetWidth();
    inspection.modelHeight = now.model->GetHeight();
    if (index == -1) {
        inspection.source = ModelName();
        CEdgeTriangle engine;
        CQelImageData image(*now.model);
        inspection.code =
            engine.ProcessMarkerFormula(&image, now.recipe.m_RecipeMarker, now.recipe.m_RecipeFormula);
        inspection.results = *engine.GetResultTriangle();
        inspection.markerNotes = engine.GetResultMarkerNotes();
    } else {
        inspection.source = m_Files.sources[static_cast<std::size_t>(index)];
        std::string error;
        const auto source = Source(static_cast<std::size_t>(index), error);
        if (!source) {
            inspection.error = error;
        } else {
            std::unique_ptr<CEdgeTriangle> kept = BorrowEngine();
            CQelImageData model(*now.model), image(*source);
            kept->SetImageModel(&model);
            kept->ResetResultTriangle();
            inspection.code = kept->ProcessTriangle(&image, now.recipe);
            inspection.results = *kept->GetResultTriangle();
            inspection.modelNotes = kept->GetResultModelNotes();
            inspection.markerNotes = kept->GetResultMarkerNotes();
            ReturnEngine(std::move(kept));
            // The model image is not a camera view of the plane: only the
            // sources get plane values.
            if (m_Calibration) MapOntoPlane(*m_Calibration, m_CalibrationPath, now.recipe, image, inspection);
        }
    }
    Reply reply = JsonReply(ToJson(now.recipe, inspection));
    reply.revision = now.revision;
    return reply;
}

Reply Session::Profile(const std::string& which, const std::string& markerText) const
{
    const long index = Which(which);
    if (index == -2) return Refusal(404, "no image '" + which.substr(0, 40) + "'");
    Snapshot now = Current();
    const long number = ParseNumber(markerText);
    const long count = static_cast<long>(now.recipe.m_RecipeMarker.size());
    if (number < 1 || number > count)
        return Refusal(404, "no marker '" + markerText.substr(0, 40) + "' (the recipe has " + std::to_string(count) +
                                ", numbered from 1)");
    const CRecipeMarker& marker = now.recipe.m_RecipeMarker[static_cast<std::size_t>(number - 1)];
    if (marker.m_MeasureType != measure::kLine)
        return Refusal(422, "marker " + std::to_string(number) + " is a " + MeasureTypeName(marker.m_MeasureType) +
                                " marker; profiles exist for line markers");
    CQelImageData measured(*now.model);
    if (index >= 0) {
        std::string error;
        const auto source = Source(static_cast<std::size_t>(index), error);
        if (!source) return Refusal(422, error);
        CQelImageData model(*now.model), image(*source);
        std::unique_ptr<CEdgeTriangle> kept = BorrowEngine();
        kept->ResetResultTriangle();
        kept->ProcessModel(&model, &image, now.recipe.m_RecipeModel);
        const std::vector<CResultModel> found = kept->GetResultTriangle()->m_ResultModel;
        ReturnEngine(std::move(kept));
        if (found.empty() || found.front().m_Status != status::kSuccess)
            return Refusal(422, "the model was not found on image " + which + ": no frame to measure the marker in");
        const CResultModel& m = found.front();
        if (CEdgeTriangle::GetFoundPart(&model, &image, now.recipe.m_RecipeModel.front(), m, &measured) != 1)
            return Refusal(422, "the found model's rectangle cannot be cut from image " + which);
    }
    CRect window;
    if (!edge::MarkerWindow(marker, measured.GetWidth(), measured.GetHeight(), window))
        return Refusal(422, "marker " + std::to_string(number) + "'s region is empty or not inside the " +
                                std::to_string(measured.GetWidth()) + "x" + std::to_string(measured.GetHeight()) +
                                " image it is measured in");
    Reply reply = JsonReply(ProfileJson(marker, engine::MeasureLineProfile(measured, marker), number));
    reply.revision = now.revision;
    return reply;
}

Reply Session::Save()
{
    if (m_Files.recipe.empty())
        return Refusal(409, "no recipe file to save to: start teach with --recipe FILE (it may not exist yet)");
    Snapshot now;
    bool taught = false;
    {
        // Recipe, model and the taught flag are read under one lock. Reading the flag after a
        // separate Current() could pair the old model image with a flag just set by TeachModel.
        std::lock_guard<std::mutex> guard(m_Lock);
        now = {m_Recipe, m_Model, m_Revision};
        taught = m_ModelTaught;
    }
    Json answer;
    answer["recipe"] = m_Files.recipe;
    answer["model"] = nullptr;
    // The model image is written before the recipe, so if it fails the recipe file is left as it
    // was. A model that was not taught is never written, and the answer then holds null.
    if (taught) {
        std::vector<unsigned char> bytes;
        if (!imagelib::EncodePng(*now.model, bytes) ||
            !framework::WriteFileAtomically(m_TaughtModelPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            return Refusal(500, "cannot write the model image " + m_TaughtModelPath);
        answer["model"] = m_TaughtModelPath;
    }
    if (!now.recipe.WriteRecipe(m_Files.recipe)) {
        std::error_code error;
        const fs::path folder = fs::path(m_Files.recipe).parent_path();
        // A bare file name has an empty parent path, which means the working directory and must
        // not be reported as a missing folder.
        const bool noFolder = !folder.empty() && !fs::is_directory(folder, error);
        return Refusal(500, "cannot write " + m_Files.recipe + ": " +
                                (noFolder ? "no folder " + folder.string()
                                          : std::string("the folder is not writable, or the disk is full")));
    }
    // What lint says about the file as written.
    std::vector<std::string> lines;
    CRecipeTriangle read;
    // If the file cannot be read back, lint gets no recipe and works from the lines alone; the
    // save still counts as done.
    const bool readable = framework::ReadTextLines(m_Files.recipe, lines) && read.ReadRecipe(m_Files.recipe);
    answer["lint"] = LintJson(LintLines(lines, *now.model, readable ? &read : nullptr));
    return JsonReply(answer);
}

Reply Session::TeachModel(const std::string& body)
{
    const Json request = Json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return Refusal(400, "the body is not a JSON object");
    for (const char* key : {"image", "left", "top", "width", "height"})
        if (!request.contains(key) || !request[key].is_number_integer())
            return Refusal(400, std::string("'") + key + "' is missing or not a whole number");
    const long long index = request["image"].get<long long>();
    if (index < 0 || static_cast<unsigned long long>(index) >= m_Files.sources.size())
        return Refusal(404, "no source image " + std::to_string(index));
    std::string error;
    const auto source = Source(static_cast<std::size_t>(index), error);
    if (!source) return Refusal(422, error);
    const long long left = request["left"].get<long long>(), top = request["top"].get<long long>();
    const long long width = request["width"].get<long long>(), height = request["height"].get<long long>();
    const long long imageWidth = source->GetWidth(), imageHeight = source->GetHeight();
    if (left < 0 || top < 0 || width < 8 || height < 8 || left > imageWidth || top > imageHeight ||
        width > imageWidth - left || height > imageHeight - top)
        return Refusal(422, "the rectangle is smaller than 8x8 or not inside the image");
    auto cut = std::make_shared<CQelImageData>();
    if (!source->GetSubImage(CRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                                   static_cast<int>(top + height)),
                             cut.get()))
        return Refusal(422, "the rectangle cannot be cut from the image");
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Model = cut;
        m_ModelTaught = true;
        m_ModelVersion = m_Models.back().first + 1;
        m_Models.emplace_back(m_ModelVersion, cut);
        constexpr std::size_t kKept = 17;  // the first and the last 16 taught
        if (m_Models.size() > kKept) m_Models.erase(m_Models.begin() + 1);
    }
    return Images();
}

Reply Session::SelectModel(const std::string& body)
{
    const Json request = Json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("version") ||
        !request["version"].is_number_unsigned())
        return Refusal(400, "'version' is missing or not a whole number from 0");
    const std::uint64_t version = request["version"].get<std::uint64_t>();
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        const auto kept = std::find_if(m_Models.begin(), m_Models.end(),
                                       [&](const auto& model) { return model.first == version; });
        if (kept == m_Models.end())
            return Refusal(404, "model " + std::to_string(version) + " is not kept: the last 16 taught are");
        m_Model = kept->second;
        m_ModelTaught = version != 0;
        m_ModelVersion = version;
    }
    return Images();
}

}  // namespace edgetriangle::tool::teach
