#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <edgetriangle/EdgeTriangle.h>
#include <edgetriangle/calibration/Calibration.h>

namespace edgetriangle::tool::teach {

// An answer to one request: status, body and its media type.
struct Reply {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    std::uint64_t revision = 0;  // of the recipe the answer was made with; 0: none
};

// A one-line reason as a JSON object {"error": reason}.
Reply Refusal(int status, const std::string& reason);

// The files named on the command line, opened.
struct Files {
    std::string model;
    std::string recipe;  // may be empty: nothing to save to
    std::vector<std::string> sources;
};

// The state the page edits: one recipe (last write wins) over the images
// named at start. Every call may come from any server thread.
class Session {
public:
    // False with a one-line reason when the model, a source or an existing
    // recipe cannot be read.
    bool Open(const Files& files, std::string& error);
    // With a calibration (read from `path`) the sources' inspections carry
    // their values on the measurement plane too. Before serving.
    void SetCalibration(const std::string& path, const CCalibration& calibration);

    Reply Recipe() const;
    Reply ReplaceRecipe(const std::string& text);
    Reply Images() const;
    Reply Image(const std::string& which) const;
    Reply Inspect(const std::string& which) const;
    Reply Profile(const std::string& which, const std::string& marker) const;
    Reply Save();
    // Cuts a rectangle of a source image (JSON {"image", "left", "top",
    // "width", "height"}) as the new model image, written beside the recipe
    // on the next save.
    Reply TeachModel(const std::string& body);
    // Makes a model of this session the model again (JSON {"version"}): 0 the
    // one named at start, then each taught one; the last 16 are kept.
    Reply SelectModel(const std::string& body);

private:
    struct Snapshot {
        CRecipeTriangle recipe;
        std::shared_ptr<const CQelImageData> model;
        std::uint64_t revision = 0;
    };
    Snapshot Current() const;
    // -1 for the model image, the source's index, or -2 when `which` names
    // no image.
    long Which(const std::string& which) const;
    std::shared_ptr<const CQelImageData> Source(std::size_t index, std::string& error) const;
    std::string ModelName() const;
    // Engines keep the model's work between inspections of the same model;
    // a request borrows one for itself and gives it back.
    std::unique_ptr<CEdgeTriangle> BorrowEngine() const;
    void ReturnEngine(std::unique_ptr<CEdgeTriangle> engine) const;

    Files m_Files;
    std::string m_CalibrationPath;
    std::optional<CCalibration> m_Calibration;
    std::string m_TaughtModelPath;  // where a taught model is saved
    mutable std::mutex m_Lock;
    CRecipeTriangle m_Recipe;
    std::shared_ptr<const CQelImageData> m_Model;
    bool m_ModelTaught = false;
    std::uint64_t m_ModelVersion = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const CQelImageData>>> m_Models;  // by version
    std::uint64_t m_Revision = 0;
    mutable std::vector<std::shared_ptr<const CQelImageData>> m_Loaded;
    mutable std::mutex m_EngineLock;
    mutable std::vector<std::unique_ptr<CEdgeTriangle>> m_IdleEngines;
};

}  // namespace edgetriangle::tool::teach
