// One engine kept through a sequence of model locations against a fresh
// engine for every call: models swapped, pixels edited through every
// route, sources cropped to other sizes, recipes changed. Any difference in
// the model results is a stale cache and stops the run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

// In three of four cases the bytes are multiples of 8 from 0 to 248. With only 32 levels, equal
// pixels are more frequent than with full-range noise.
CQelImageData Noise(FuzzedDataProvider& fdp, int w, int h)
{
    CQelImageData image(w, h, QEL_DEPTH_8U, fdp.PickValueInArray({1, 1, 3}));
    std::minstd_rand rng(fdp.ConsumeIntegral<std::uint32_t>());
    const int smooth = fdp.ConsumeIntegralInRange(0, 3);
    unsigned char* p = image.GetImageBuffer();
    // The null test covers an image without a buffer, which is then returned unfilled.
    for (std::size_t i = 0; p != nullptr && i < image.GetImageSize(); ++i)
        p[i] = static_cast<unsigned char>(smooth == 0 ? rng() : (rng() % 32) * 8);
    return image;
}

CRecipeModel Model(FuzzedDataProvider& fdp)
{
    CRecipeModel m;
    m.m_TypeMethod = fdp.ConsumeIntegralInRange(0, 2);
    m.m_TypeBand = fdp.ConsumeIntegralInRange(-1, 4);
    m.m_LevelFirst = fdp.ConsumeIntegralInRange(0, 5);
    m.m_LevelSecond = fdp.ConsumeIntegralInRange(0, 5);
    m.m_LevelRange = fdp.ConsumeIntegralInRange(-2, 12);
    m.m_ScoreThres = fdp.ConsumeFloatingPointInRange(-1.0, 1.0);
    m.m_ScoreStop = fdp.ConsumeFloatingPointInRange(-1.0, 1.0);
    // Over angle now and then: the kept turned squares must never be stale.
    if (fdp.ConsumeIntegralInRange(0, 3) == 0) {
        m.m_AngleRange = fdp.PickValueInArray({180.0, 45.0, 5.0, -3.0, 200.0});
        m.m_TypeSubpixel = fdp.ConsumeIntegralInRange(0, 1);
    }
    return m;
}

bool SameModels(CEdgeTriangle& a, CEdgeTriangle& b)
{
    const std::vector<CResultModel>& x = a.GetResultTriangle()->m_ResultModel;
    const std::vector<CResultModel>& y = b.GetResultTriangle()->m_ResultModel;
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].m_Status != y[i].m_Status || x[i].m_Score != y[i].m_Score || x[i].m_CenterX != y[i].m_CenterX ||
            x[i].m_CenterY != y[i].m_CenterY || x[i].m_Left != y[i].m_Left || x[i].m_Top != y[i].m_Top ||
            x[i].m_Right != y[i].m_Right || x[i].m_Bottom != y[i].m_Bottom || x[i].m_Angle != y[i].m_Angle)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider fdp(data, size);
    // The scene stays unchanged for the whole run, and both models and later sources are cut from
    // it.
    const CQelImageData scene = Noise(fdp, fdp.ConsumeIntegralInRange(8, 72), fdp.ConsumeIntegralInRange(8, 72));
    CQelImageData models[2];
    for (CQelImageData& m : models) {
        const int w = fdp.ConsumeIntegralInRange(1, scene.GetWidth()), h = fdp.ConsumeIntegralInRange(1, scene.GetHeight());
        // The offset is limited by the size already drawn, so the crop stays inside: a scene 40
        // wide and a model 30 wide allow x from 0 to 10.
        const int x = fdp.ConsumeIntegralInRange(0, scene.GetWidth() - w), y = fdp.ConsumeIntegralInRange(0, scene.GetHeight() - h);
        if (fdp.ConsumeBool())
            scene.GetSubImage(CRect(x, y, x + w, y + h), &m);
        else
            m = Noise(fdp, w, h);
    }
    std::vector<CRecipeModel> recipe;
    // At least one entry is needed, because a later step picks an index up to size() - 1.
    for (int i = fdp.ConsumeIntegralInRange(1, 3); i > 0; --i) recipe.push_back(Model(fdp));

    // Lives outside the loop, so whatever it remembers from one step is put to the test in the
    // next.
    CEdgeTriangle kept;
    CQelImageData source = scene;
    // Stops when the input is used up, since further draws would only repeat the minimum choices.
    for (int step = 0; step < 12 && fdp.remaining_bytes() > 0; ++step) {
        // Taken by reference so that edits remain in the model for later steps.
        CQelImageData& model = models[fdp.ConsumeIntegralInRange(0, 1)];
        switch (fdp.ConsumeIntegralInRange(0, 6)) {
        case 0:
            // An empty image would make the upper limit -1, below the lower one, and the provider
            // would abort.
            if (model.GetImageExist())
                model.SetPixelValue(fdp.ConsumeIntegralInRange(0, model.GetWidth() - 1),
                                    fdp.ConsumeIntegralInRange(0, model.GetHeight() - 1),
                                    fdp.ConsumeIntegralInRange(0, model.GetChannels() - 1), fdp.ConsumeIntegral<std::uint8_t>());
            break;
        case 1:
            if (model.GetImageExist())
                model.GetImageBuffer()[fdp.ConsumeIntegralInRange<std::size_t>(0, model.GetImageSize() - 1)] ^= 1;
            break;
        case 2: {
            const int w = fdp.ConsumeIntegralInRange(1, scene.GetWidth()), h = fdp.ConsumeIntegralInRange(1, scene.GetHeight());
            // Always crops the scene, not the current source, so the source can grow again. It may
            // also end up smaller than the model, and both engines must then agree on the outcome.
            scene.GetSubImage(CRect(0, 0, w, h), &source);
            break;
        }
        case 3: recipe[fdp.ConsumeIntegralInRange<std::size_t>(0, recipe.size() - 1)] = Model(fdp); break;
        // Only the kept engine gets this image, so a later call with an explicit model must not be
        // affected by it.
        case 4: kept.SetImageModel(&model); break;
        // Changes nothing, so a repeated call with the same input is covered too.
        default: break;
        }
        // Built anew at each step, it has no earlier state and serves as the reference.
        CEdgeTriangle fresh;
        if (fdp.ConsumeBool() && model.GetImageExist()) {
            // Through the engine's own model image, set just before.
            kept.SetImageModel(&model);
            fresh.SetImageModel(&model);
            // Return codes are compared first; the model results are checked below for both
            // branches.
            if (kept.ProcessModel(&source, recipe) != fresh.ProcessModel(&source, recipe)) std::abort();
        } else if (kept.ProcessModel(&model, &source, recipe) != fresh.ProcessModel(&model, &source, recipe)) {
            std::abort();
        }
        if (!SameModels(kept, fresh)) std::abort();
    }
    return 0;
}
