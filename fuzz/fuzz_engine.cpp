// Whole-engine fuzzing: random model, marker and formula recipes (every
// field, in and out of range) on small random images through the entry
// points, then the static toolbox and profile operations on exactly sized
// buffers.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/EdgeTriangle.h"

namespace {

// Two of eight draws leave the range on purpose: one gives a full-width integer, one an extreme or
// boundary value. The other six stay in lo to hi, so the engine often gets past its argument
// checks. lo must not exceed hi, or the provider aborts. Once the input is used up, the selector
// is 0 and the result is INT_MIN.
int AnyInt(FuzzedDataProvider& fdp, int lo, int hi)
{
    switch (fdp.ConsumeIntegralInRange(0, 7)) {
    case 0: return fdp.ConsumeIntegral<int>();
    case 1: return fdp.PickValueInArray({INT_MIN, INT_MAX, -1, 0});
    default: return fdp.ConsumeIntegralInRange(lo, hi);
    }
}

double AnyDouble(FuzzedDataProvider& fdp, double lo, double hi)
{
    // The same two-in-eight split as in AnyInt. The special values need their own branch because
    // ConsumeFloatingPoint yields finite numbers only. With no input left, the selector and the
    // array index are both 0, so the result is NaN.
    switch (fdp.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return fdp.PickValueInArray({std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(), 0.0, -0.0, 1e300,
                                     -1e300, 1e-300});
    case 1: return fdp.ConsumeFloatingPoint<double>();
    default: return fdp.ConsumeFloatingPointInRange(lo, hi);
    }
}

// Pixels: raw fuzz bytes, a bright disc or ellipse, a step, or seeded noise,
// so that the measurements find something to measure often enough.
CQelImageData MakeImage(FuzzedDataProvider& fdp, int maxSide)
{
    const int w = fdp.ConsumeIntegralInRange(1, maxSide);
    const int h = fdp.ConsumeIntegralInRange(1, maxSide);
    // The value 1 is listed twice, so two picks in five are single-channel.
    const int channels = fdp.PickValueInArray({1, 1, 3, 2, 4});
    CQelImageData image(w, h, QEL_DEPTH_8U, channels);
    // An image that could not be created is returned as it is, so callers must cope with an empty
    // one.
    if (!image.GetImageExist()) return image;
    const int mode = fdp.ConsumeIntegralInRange(0, 3);
    // Seeding from the input keeps the noise repeatable: the same bytes rebuild the same image
    // when a finding is replayed.
    std::minstd_rand rng(fdp.ConsumeIntegral<uint32_t>());
    const double cx = fdp.ConsumeFloatingPointInRange(0.0, double(w)),
                 cy = fdp.ConsumeFloatingPointInRange(0.0, double(h));
    const double a = fdp.ConsumeFloatingPointInRange(1.0, 40.0), b = fdp.ConsumeFloatingPointInRange(1.0, 40.0);
    // lo and hi are drawn independently, so the shape can also be darker than its surroundings and
    // the step can fall instead of rise.
    const int lo = fdp.ConsumeIntegral<uint8_t>(), hi = fdp.ConsumeIntegral<uint8_t>();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                int v = 0;
                switch (mode) {
                // Takes one input byte for each channel value. A 64 x 64 image with 4 channels
                // wants 16384 bytes, and a shorter input leaves zeros here and minimum values for
                // later range draws.
                case 0: v = fdp.ConsumeIntegral<uint8_t>(); break;
                case 1: {
                    const double u = (x - cx) / a, t = (y - cy) / b;
                    // Inside means within the ellipse with half axes a and b. With cx = 10 and a =
                    // 4, column 14 gives u = 1 and still counts as inside on the row where t is 0.
                    v = u * u + t * t <= 1 ? hi : lo;
                    // Adds 0 to 4 of noise so that flat areas are not perfectly flat. With hi at
                    // 255 the value can reach 259, above the eight-bit range.
                    v += static_cast<int>(rng() % 5);
                    break;
                }
                // A vertical edge at cx. At cx = 0 the whole image is hi, and at cx = w it is lo.
                case 2: v = x < cx ? lo : hi; break;
                default: v = static_cast<int>(rng() & 0xFF); break;
                }
                image.SetPixelValue(x, y, c, v);
            }
    return image;
}

CRecipeModel MakeModel(FuzzedDataProvider& fdp)
{
    CRecipeModel m;
    m.m_TypeBand = AnyInt(fdp, 0, 4);
    m.m_TypeData = AnyInt(fdp, 0, 1);
    m.m_TypeMethod = AnyInt(fdp, 0, 1);
    m.m_ScoreThres = AnyDouble(fdp, -1.0, 1.0);
    m.m_ScoreStop = AnyDouble(fdp, -1.0, 1.0);
    m.m_Reserved = AnyInt(fdp, 0, 5);
    m.m_LevelFirst = AnyInt(fdp, 0, 5);
    m.m_LevelSecond = AnyInt(fdp, 0, 5);
    m.m_LevelRange = AnyInt(fdp, -2, 40);
    m.m_TypeSubpixel = AnyInt(fdp, -1, 2);
    if (fdp.ConsumeIntegralInRange(0, 3) == 0) m.m_AngleRange = AnyDouble(fdp, -10.0, 190.0);
    return m;
}

// The source size sets the region ranges, so regions mostly lie on or near the image yet can
// overhang it: for w = 64, left goes up to 64 and width up to 66. Fields use up input in the order
// written, so adding or moving one changes what stored inputs produce.
CRecipeMarker MakeMarker(FuzzedDataProvider& fdp, int w, int h)
{
    CRecipeMarker m;
    m.m_TypeBand = AnyInt(fdp, 0, 4);
    m.m_TypeSubpixel = AnyInt(fdp, 0, 5);
    m.m_TypePreprocess = AnyInt(fdp, 0, 2);
    m.m_MeasureType = AnyInt(fdp, 0, 3);
    m.m_EdgeLeft = AnyInt(fdp, 0, 2);
    m.m_EdgeRight = AnyInt(fdp, 0, 2);
    m.m_EdgeKernelSize = AnyInt(fdp, 0, 10);
    m.m_EdgeKernelSigma = AnyDouble(fdp, 0.0, 5.0);
    m.m_EdgeAngle = AnyDouble(fdp, -180.0, 180.0);
    m.m_EdgeThreshold = AnyDouble(fdp, -50.0, 50.0);
    m.m_EdgePosiThres = AnyDouble(fdp, -50.0, 50.0);
    m.m_EdgeNegaThres = AnyDouble(fdp, -50.0, 50.0);
    m.m_EdgeDirection = AnyInt(fdp, 0, 2);
    m.m_EdgeSearchType = AnyInt(fdp, 0, 3);
    m.m_Iteration = AnyInt(fdp, -1, 20);
    m.m_Length = AnyDouble(fdp, -10.0, 100.0);
    m.m_LengthVariation = AnyDouble(fdp, -10.0, 100.0);
    m.m_CircleThreshold = AnyInt(fdp, -5, 260);
    m.m_CircleBlobMargin = AnyInt(fdp, -5, 10);
    m.m_RoiLeft = AnyInt(fdp, -2, w);
    m.m_RoiTop = AnyInt(fdp, -2, h);
    m.m_RoiWidth = AnyInt(fdp, -2, w + 2);
    m.m_RoiHeight = AnyInt(fdp, -2, h + 2);
    m.m_TypeContour = AnyInt(fdp, -1, 2);
    return m;
}

// Half the texts are raw strings of up to 48 characters. The others join up to 16 tokens, which
// gets past the first syntax checks far more often. Some tokens are broken references such as
// "[%", one holds an index above 32 bits, and 1e308 * 2 overflows a double.
std::string MakeFormulation(FuzzedDataProvider& fdp)
{
    if (fdp.ConsumeBool()) return fdp.ConsumeRandomLengthString(48);
    static constexpr const char* kTokens[] = {
        "[%1_C]", "[%2_F]", "[%3_S]", "[%1_L]", "[%0_C]", "[%4294967297_C]", "[%2_X]", "[%",
        "+", "-", "*", "/", "(", ")", "0.5", "2", "1e308", "-0", " ", "]", "%", "_",
        "[%1_Y]", "hypot(", "sqrt(", "min(", "abs(", ",",
    };
    std::string s;
    const int n = fdp.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < n; ++i) s += fdp.PickValueInArray(kTokens);
    return s;
}

CRecipeFormula MakeFormula(FuzzedDataProvider& fdp)
{
    CRecipeFormula f;
    f.m_ResultName = fdp.ConsumeRandomLengthString(12);
    f.m_Formulation = MakeFormulation(fdp);
    const int items = fdp.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < items; ++i) {
        CFormulaItem item;
        item.m_ValueType = AnyInt(fdp, 0, 6);
        item.m_Operator = AnyInt(fdp, 0, 5);
        item.m_Value = AnyDouble(fdp, -100.0, 100.0);
        item.m_MarkerIndex = AnyInt(fdp, -1, 5);
        f.AddItem(item);
    }
    return f;
}

void Toolbox(FuzzedDataProvider& fdp, CQelImageData& source)
{
    // Wide enough for regions across the blob walk's 64-pixel word columns.
    const int w = fdp.ConsumeIntegralInRange(0, 200);
    const int h = fdp.ConsumeIntegralInRange(0, 40);
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<unsigned char> a(n), b(n), d(n);
    std::minstd_rand rng(fdp.ConsumeIntegral<uint32_t>());
    const unsigned mask = fdp.PickValueInArray({0xFFu, 0x80u, 0x01u});
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = static_cast<unsigned char>((rng() & mask) ? 255 : rng());
        b[i] = static_cast<unsigned char>(rng());
    }
    CEdgeTriangle::ImageAverage(a.data(), d.data(), w, h);
    CEdgeTriangle::ImageErode(a.data(), d.data(), w, h);
    CEdgeTriangle::ImageDilate(a.data(), d.data(), w, h);
    CEdgeTriangle::ImageOR(a.data(), b.data(), d.data(), w, h);
    CEdgeTriangle::ImageAND(a.data(), b.data(), b.data(), w, h);
    CEdgeTriangle::ImageExclusiveOR(d.data(), b.data(), d.data(), w, h);
    CEdgeTriangle::ImageSobelEdge(a.data(), d.data(), w, h);
    CEdgeTriangle::ImageThresholding(d.data(), w, h, AnyInt(fdp, 0, 255));
    CEdgeTriangle::ImageThinning(d.data(), w, h);
    std::vector<CPixelRegion> regions;
    CEdgeTriangle::ImageBlobAnalysis(a.data(), w, h, regions, fdp.ConsumeIntegral<int>());
    CEdgeTriangle::ImageBlobAnalysis(d.data(), w, h, regions, 3);
    CEdgeTriangle::ImageOR(nullptr, b.data(), d.data(), w, h);
    CEdgeTriangle::ImageBlobAnalysis(nullptr, w, h, regions, 3);

    // Image forms on the fuzzed image.
    CQelImageData band;
    if (source.GetBandImage(fdp.ConsumeIntegralInRange(0, 3), &band)) {
        CQelImageData target(band.GetWidth(), band.GetHeight(), QEL_DEPTH_16S, 1);
        if (target.GetImageExist()) CEdgeTriangle::ImageSobelEdge(&band, &target);
    }
    CQelImageData half, quarter, eighth;
    CEdgeTriangle::ImageResizeHalf(&source, &half);
    CEdgeTriangle::ImageResizeQuarter(&band, &quarter);
    CEdgeTriangle::ImageResizeOneEighth(&band, &eighth);

    std::vector<double> profile, edge;
    CEdgeTriangle::GetImageData(&source, profile);
    CEdgeTriangle::GetImageData(&band, profile);
    CEdgeTriangle::GetEdgeData(&band, edge, AnyInt(fdp, 0, 8), AnyDouble(fdp, 0.0, 5.0));
    int bandChoice = AnyInt(fdp, 0, 5);
    CEdgeTriangle::GetEdgeData(bandChoice, &source, edge, 4, AnyDouble(fdp, 0.0, 5.0));
}

}  // namespace

// Builds images and a recipe from the input, runs one entry point, then a copy of the engine, the
// formula helpers and the toolbox. Results are not compared, so only a crash, a hang or a checker
// report counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    CQelImageData source = MakeImage(fdp, 64);

    CQelImageData model;
    switch (fdp.ConsumeIntegralInRange(0, 3)) {
    case 0: {
        const int l = fdp.ConsumeIntegralInRange(-2, 64), t = fdp.ConsumeIntegralInRange(-2, 64);
        // Extents start at -1, so inverted and empty rectangles occur. A left of 64 with a width
        // of 40 ends at 104, far outside a source of at most 64 columns.
        const CRect r(l, t, l + fdp.ConsumeIntegralInRange(-1, 40), t + fdp.ConsumeIntegralInRange(-1, 40));
        source.GetSubImage(r, &model);
        break;
    }
    case 1: model = MakeImage(fdp, 24); break;
    // Gives the engine a 16-bit model, a depth that MakeImage does not produce.
    case 2: model.CreateImage(4, 4, QEL_DEPTH_16S, 1); break;
    default: break;  // no model image
    }

    CRecipeTriangle recipe;
    for (int i = fdp.ConsumeIntegralInRange(0, 2); i > 0; --i) recipe.AddRecipeModel(MakeModel(fdp));
    for (int i = fdp.ConsumeIntegralInRange(0, 4); i > 0; --i)
        recipe.AddRecipeMarker(MakeMarker(fdp, source.GetWidth(), source.GetHeight()));
    for (int i = fdp.ConsumeIntegralInRange(0, 3); i > 0; --i) recipe.AddRecipeFormula(MakeFormula(fdp));

    // Images and recipe are declared before the engine and so outlive it. They are set even when
    // an overload receives its own arguments, because the calls without arguments work from this
    // state.
    CEdgeTriangle engine;
    engine.SetImageModel(&model);
    engine.SetImageSource(&source);
    engine.SetRecipeTriangle(recipe);
    switch (fdp.ConsumeIntegralInRange(0, 6)) {
    case 0: engine.ProcessTriangle(&model, &source, recipe); break;
    case 1: engine.ProcessTriangle(&source, recipe); break;
    case 2: engine.ProcessModel(&model, &source, recipe.m_RecipeModel); break;
    case 3: engine.ProcessMarker(&source, recipe.m_RecipeMarker); break;
    case 4: engine.ProcessModelMarker(&model, &source, recipe.m_RecipeModel, recipe.m_RecipeMarker); break;
    case 5: engine.ProcessMarkerFormula(&source, recipe.m_RecipeMarker, recipe.m_RecipeFormula); break;
    default: engine.ProcessTriangle(); break;
    }
    // A second run on the engine's own state, after the first one's results.
    if (fdp.ConsumeBool()) engine.ProcessMarkerFormula();

    (void)engine.GetImageData();
    (void)engine.GetEdgeData();
    (void)engine.GetEdgeType();
    (void)engine.GetEdgeResult();
    // The copy is made after processing, so it starts with results in place. It runs on its own,
    // and both objects are destroyed at return, which would expose a buffer owned twice.
    CEdgeTriangle copy(engine);
    copy.ProcessMarker();

    for (CRecipeFormula& f : recipe.m_RecipeFormula) {
        CString readable;
        CEdgeTriangle::CheckFormulationString(f.m_Formulation, readable, &recipe);
        CEdgeTriangle::CheckFormulationString(f.m_Formulation, readable, nullptr);
        (void)f.CalculateFormula();
        // Writes the items as text and parses them back. The free formulation then goes through
        // the same parser into an object that was already used.
        const CString text = CRecipeFormula::SetFormulaString(f);
        CRecipeFormula parsed;
        CRecipeFormula::GetRecipeFormula(text, parsed);
        CRecipeFormula::GetRecipeFormula(f.m_Formulation, parsed);
        // Must stay last in the loop because it changes the item list that the calls above read.
        // The count can grow past the items added, shrink, or be extreme.
        f.SetItemCount(AnyInt(fdp, 0, 8));
    }

    // Runs on the remaining input. If none is left, w and h are both 0 and the raw buffer calls
    // see empty buffers.
    Toolbox(fdp, source);
    return 0;
}
