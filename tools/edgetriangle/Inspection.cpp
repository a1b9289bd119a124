/*
 * Loads and processes the source images on several threads and keeps one result slot per source,
 * in input order. InspectAll creates all slots first; each thread then claims positions from a
 * shared atomic counter and has InspectOne fill the slot, so no two threads write to the same one
 * and the results need no lock. The caller's model and the recipe are shared read-only, while the
 * progress line has its own lock.
 */
#include "Inspection.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace edgetriangle::tool {

// An empty list of records passes, so a recipe without markers or formulas can still be ok when
// the code is 1.
bool Inspection::ok() const
{
    if (!error.empty() || code != 1) return false;
    for (const auto& r : results.m_ResultModel)
        if (r.m_Status != 1) return false;
    for (const auto& r : results.m_ResultMarker)
        if (r.m_Status != 1) return false;
    for (const auto& r : results.m_ResultFormula)
        if (r.m_Status != 1) return false;
    return true;
}

// Looks at the first model record only. On false, `x` and `y` are left as they were.
bool ModelOrigin(const CResultTriangle& results, double& x, double& y)
{
    if (results.m_ResultModel.empty() || results.m_ResultModel.front().m_Status != 1) return false;
    x = results.m_ResultModel.front().m_Left;
    y = results.m_ResultModel.front().m_Top;
    return true;
}

namespace {

void InspectOne(CEdgeTriangle& engine, const CRecipeTriangle& recipe, Inspection& inspection)
{
    CQelImageData source;
    if (!source.LoadImageA(inspection.source)) {
        inspection.error = "cannot read the image (missing, or not a PGM/PPM, PNG or BMP file)";
        return;
    }
    // Stages that do not run keep an earlier run's results: start clean.
    engine.ResetResultTriangle();
    inspection.code = engine.ProcessTriangle(&source, recipe);
    // Copied out because the engine is reset and used again for the thread's next source.
    inspection.results = *engine.GetResultTriangle();
}

}  // namespace

std::vector<Inspection> InspectAll(const CQelImageData& model, const CRecipeTriangle& recipe,
                                   const std::vector<std::string>& sources, unsigned jobs)
{
    std::vector<Inspection> inspections(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) inspections[i].source = sources[i];
    if (jobs == 0) jobs = 1;
    // Without sources this gives 0 jobs: no thread is started and the one direct worker() call
    // finds nothing to do.
    if (jobs > sources.size()) jobs = static_cast<unsigned>(sources.size());

    const bool progress = sources.size() > 1 && isatty(STDERR_FILENO);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex progressLock;
    auto worker = [&] {
        CEdgeTriangle engine;
        CQelImageData modelCopy(model);
        engine.SetImageModel(&modelCopy);
        // Each position is claimed once. With 3 sources and 2 threads, 0, 1 and 2 are handed out
        // in some order, and the values 3 and 4 end the two loops.
        for (std::size_t i = next++; i < inspections.size(); i = next++) {
            InspectOne(engine, recipe, inspections[i]);
            const std::size_t finished = ++done;
            if (progress) {
                std::lock_guard<std::mutex> lock(progressLock);
                std::fprintf(stderr, "\rinspected %zu of %zu", finished, inspections.size());
                if (finished == inspections.size()) std::fputc('\n', stderr);
            }
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: 4 jobs mean 3 new threads.
    for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(worker);
    worker();
    for (auto& thread : threads) thread.join();
    return inspections;
}

}  // namespace edgetriangle::tool
