#include "Batch.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "ImageFileProblem.h"

namespace edgetriangle::tool {

bool Inspection::ok() const
{
    if (!error.empty() || code != status::kSuccess) return false;
    for (const auto& r : results.m_ResultModel)
        if (r.m_Status != status::kSuccess) return false;
    for (const auto& r : results.m_ResultMarker)
        if (r.m_Status != status::kSuccess) return false;
    for (const auto& r : results.m_ResultFormula)
        if (r.m_Status != status::kSuccess) return false;
    return true;
}

bool ModelOrigin(const CResultTriangle& results, double& x, double& y)
{
    if (results.m_ResultModel.empty() || results.m_ResultModel.front().m_Status != status::kSuccess) return false;
    x = results.m_ResultModel.front().m_Left;
    y = results.m_ResultModel.front().m_Top;
    return true;
}

bool InspectFile(CEdgeTriangle& engine, const CRecipeTriangle& recipe, CQelImageData& source, Inspection& inspection)
{
    if (!source.LoadImageA(inspection.source)) {
        inspection.error = "cannot read the image: " + ImageFileProblem(inspection.source);
        return false;
    }
    // A stage that does not run keeps an earlier run's results: start clean,
    // so nothing of the previous image is reported for this one.
    engine.ResetResultTriangle();
    inspection.code = engine.ProcessTriangle(&source, recipe);
    inspection.results = *engine.GetResultTriangle();
    inspection.modelNotes = engine.GetResultModelNotes();
    inspection.markerNotes = engine.GetResultMarkerNotes();
    inspection.contours.clear();
    for (std::size_t i = 0; i < inspection.results.m_ResultMarker.size(); ++i)
        inspection.contours.push_back(engine.GetContourPoints(i));
    return true;
}

namespace {

void InspectOne(CEdgeTriangle& engine, const CRecipeTriangle& recipe, std::size_t index,
                const AfterInspection& after, Inspection& inspection)
{
    CQelImageData source;
    if (InspectFile(engine, recipe, source, inspection) && after) after(index, source, inspection);
}

// The progress line shares the terminal with the results: it is wiped
// before a result is written and drawn again after.
class Progress {
public:
    explicit Progress(std::size_t total)
        : m_Total(total), m_On(total > 1 && isatty(STDERR_FILENO)), m_SharesTerminal(isatty(STDOUT_FILENO))
    {
    }
    void Show(std::size_t done)
    {
        if (!m_On || (m_Shown && done == m_Done)) return;
        std::fprintf(stderr, "\rinspected %zu of %zu", done, m_Total);
        std::fflush(stderr);
        m_Shown = true;
        m_Done = done;
    }
    void Wipe()
    {
        if (!m_On || !m_Shown || !m_SharesTerminal) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_Shown = false;
    }
    void Finish()
    {
        if (m_On && m_Shown) std::fputc('\n', stderr);
    }

private:
    std::size_t m_Total;
    bool m_On;
    bool m_SharesTerminal;
    bool m_Shown = false;
    std::size_t m_Done = 0;
};

}  // namespace

void InspectAll(const CQelImageData& model, const CRecipeTriangle& recipe,
                const std::vector<std::string>& sources, unsigned jobs, const AfterInspection& after,
                const Report& report)
{
    const std::size_t count = sources.size();
    if (count == 0) return;
    if (jobs == 0) jobs = 1;
    if (jobs > count) jobs = static_cast<unsigned>(count);

    std::vector<Inspection> items(count);
    std::vector<char> ready(count, 0);
    std::size_t done = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};

    auto worker = [&] {
        CEdgeTriangle engine;
        CQelImageData modelCopy(model);
        engine.SetImageModel(&modelCopy);
        for (std::size_t i = next++; i < count; i = next++) {
            Inspection inspection;
            inspection.source = sources[i];
            inspection.modelWidth = model.GetWidth();
            inspection.modelHeight = model.GetHeight();
            InspectOne(engine, recipe, i, after, inspection);
            {
                std::lock_guard<std::mutex> guard(lock);
                items[i] = std::move(inspection);
                ready[i] = 1;
                ++done;
            }
            changed.notify_one();
        }
    };

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // run with the threads there are
        }
    }
    if (threads.empty()) worker();

    Progress progress(count);
    std::size_t reported = 0, shown = 0;
    std::unique_lock<std::mutex> guard(lock);
    while (reported < count) {
        changed.wait(guard, [&] { return ready[reported] || done != shown; });
        shown = done;
        guard.unlock();
        progress.Show(shown);
        guard.lock();
        while (reported < count && ready[reported]) {
            Inspection inspection = std::move(items[reported]);
            items[reported] = Inspection();
            guard.unlock();
            progress.Wipe();
            report(inspection);
            std::cout.flush();
            progress.Show(shown);
            guard.lock();
            ++reported;
        }
    }
    guard.unlock();
    progress.Finish();
    for (auto& thread : threads) thread.join();
}

}  // namespace edgetriangle::tool
