#pragma once

#include <memory>
#include <vector>

#include "edgetriangle/Export.h"
#include "edgetriangle/edge/ContourResult.h"
#include "edgetriangle/edge/EdgeResult.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/framework/Rect.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/records/Codes.h"
#include "edgetriangle/records/RecipeTriangle.h"
#include "edgetriangle/records/ResultNote.h"
#include "edgetriangle/records/ResultTriangle.h"
#include "edgetriangle/toolbox/PixelRegion.h"

namespace edgetriangle::engine {
class ModelCache;
}
namespace edgetriangle::formula {
class CFormulaProgram;
}

// The inspection engine. It owns two images, a recipe and the results of
// the last run of each stage; one engine serves one thread at a time.
//
// Result codes of the Process... entry points and of every record's
// m_Status: 1 success; -1 no model image; -2 no source / measured image;
// -3 a window or the found model rectangle cannot be cut; -4 / -5 the
// model's band of the model / source image cannot be taken; -6 no models,
// or an unknown matching method; -7 no markers; -8 no formulas; -9 model
// not found, or no model results; -10 a marker failed, or an unknown
// measure type or preprocessing; -11 formula failed; -12 the first model
// was not found; -13 no marker results; -15 / -16 first / second edge not
// found; -17 Sobel preprocessing failed; -18 circle or ellipse failed.
// Running out of memory ends an entry point with the code of the stage it
// hit: -9 model location, -10 marker measurement, -11 formula evaluation.
//
// What depends on the model image alone (its band images at every pyramid
// level, their statistics and transforms) is computed on the first model
// location and kept for the next ones, with the engine's scratch images.
// Every call compares the model image it is given with the one the kept
// data came from, pixel for pixel, so any change to the model (however it
// was made, GetImageBuffer writes included) is seen before anything kept is
// used; results are those of a fresh engine. The recipe's formulas are
// parsed once and kept the same way, keyed by their texts and the number of
// marker results. Copies of an engine start without that data.
//
// Marker regions and marker results are in the frame of the measured
// image; after model location that is the found model's rectangle, which
// is the model image's frame.
class EDGETRIANGLE_API CEdgeTriangle {
public:
    CEdgeTriangle();
    CEdgeTriangle(const CEdgeTriangle& other);
    CEdgeTriangle& operator=(const CEdgeTriangle& other);
    ~CEdgeTriangle();

    // Releases both images and empties recipe and results; the profiles of
    // the last line measurement stay. Reset and ResetImageModel also free
    // what the engine kept of the model, Reset and ResetRecipeTriangle its
    // parsed formulas.
    void Reset();
    void ResetImageSource();
    void ResetImageModel();
    void ResetRecipeTriangle();
    void ResetResultTriangle();

    // 0 for a null or empty image (the engine's image unchanged), else the
    // result of copying it.
    int SetImageSource(CQelImageData* image);
    int SetImageModel(CQelImageData* image);
    // Takes the recipe only when it has a model, a marker and a formula;
    // returns 0 in both cases.
    int SetRecipeTriangle(const CRecipeTriangle& recipe);
    CRecipeTriangle* GetRecipeTriangle();
    CResultTriangle* GetResultTriangle();
    // The found part as the markers measure it, in the model image's frame:
    // the source's rectangle at (m_Left, m_Top) without an angle range, else
    // the source resampled through the found pose (Keys cubic, every
    // channel; a whole-pixel shift is the plain copy). 1, or 0 when it
    // cannot be cut (the part reaches outside the source).
    static int GetFoundPart(const CQelImageData* model, CQelImageData* source, const CRecipeModel& recipe,
                            const CResultModel& found, CQelImageData* part);
    // Beside the last run's model and marker results, entry i beside result i.
    const std::vector<CResultModelNote>& GetResultModelNotes() const noexcept { return m_ModelNotes; }
    const std::vector<CResultMarkerNote>& GetResultMarkerNotes() const noexcept { return m_MarkerNotes; }

    // Copies of the profiles and edges of the last line measurement.
    std::vector<double> GetImageData() const;
    std::vector<double> GetEdgeData() const;
    std::vector<int> GetEdgeType() const;
    std::vector<CEdgeResult> GetEdgeResult() const;
    // The sub-pixel edge points of a marker of the last marker run, by the
    // index of its result, in its window's pixels (plus m_RoiLeft and
    // m_RoiTop: the measured image's frame). A refined circle or ellipse
    // that was measured has them; other markers and indices, none. They
    // stay, like the profiles, until the next marker run.
    std::vector<edgetriangle::edge::CContourPoint> GetContourPoints(std::size_t marker) const;

    // Entry points. Recipe arguments replace the named lists of the
    // engine's recipe and stay there after the call.
    int ProcessModel();
    int ProcessModel(CQelImageData* source, const CRecipeModel& model);
    int ProcessModel(CQelImageData* source, const std::vector<CRecipeModel>& models);
    int ProcessModel(CQelImageData* model, CQelImageData* source, const CRecipeModel& recipe);
    int ProcessModel(CQelImageData* model, CQelImageData* source,
                     const std::vector<CRecipeModel>& recipe);

    int ProcessMarker();
    int ProcessMarker(CQelImageData* measured, const CRecipeMarker& marker);
    int ProcessMarker(CQelImageData* measured, const std::vector<CRecipeMarker>& markers);

    int ProcessModelMarker();
    int ProcessModelMarker(CQelImageData* source, const CRecipeModel& model,
                           const CRecipeMarker& marker);
    int ProcessModelMarker(CQelImageData* source, const CRecipeModel& model,
                           const std::vector<CRecipeMarker>& markers);
    int ProcessModelMarker(CQelImageData* source, const std::vector<CRecipeModel>& models,
                           const std::vector<CRecipeMarker>& markers);
    int ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                           const CRecipeModel& recipeModel, const CRecipeMarker& marker);
    int ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                           const CRecipeModel& recipeModel,
                           const std::vector<CRecipeMarker>& markers);
    int ProcessModelMarker(CQelImageData* model, CQelImageData* source,
                           const std::vector<CRecipeModel>& models,
                           const std::vector<CRecipeMarker>& markers);

    int ProcessMarkerFormula();
    int ProcessMarkerFormula(CQelImageData* measured, const CRecipeMarker& marker,
                             const CRecipeFormula& formula);
    int ProcessMarkerFormula(CQelImageData* measured, const std::vector<CRecipeMarker>& markers,
                             const std::vector<CRecipeFormula>& formulas);

    int ProcessTriangle();
    int ProcessTriangle(CQelImageData* source);
    int ProcessTriangle(CQelImageData* source, const CRecipeTriangle& recipe);
    int ProcessTriangle(CQelImageData* model, CQelImageData* source,
                        const CRecipeTriangle& recipe);

    // Profiles (1 success, 0 failure). The intensity profile runs along X
    // (column means) when the image is wider than high, else along Y.
    static int GetImageData(CQelImageData* image, std::vector<double>& profile);
    // The Gaussian edge profile of that profile; the kernel size has no
    // effect, the kernel follows from sigma.
    static int GetEdgeData(CQelImageData* image, std::vector<double>& edge, int kernelSize,
                           double sigma);
    // Band 4 on input: tries bands 0..3 and keeps the one with the largest
    // non-negative edge sum, reporting it through band.
    static int GetEdgeData(int& band, CQelImageData* image, std::vector<double>& edge,
                           int kernelSize, double sigma);

    // Accumulators: total plus |v|, v, v^2, v^3, v^4.
    static double AbsSum(double total, double value);
    static double Sum(double total, double value);
    static double Square(double total, double value);
    static double Cubic(double total, double value);
    static double ForthPower(double total, double value);

    // 1 when every marker reference is well formed and names a marker of
    // the recipe, else 0 (and 0, text untouched, for a null recipe). The
    // text receives the readable form, such as (0_Second-1_First)*0.5.
    // The recipe's formulas over marker results the host holds (such as the
    // same results converted to millimetres): results.m_ResultFormula is
    // replaced, as the formula stage replaces it. Results as the formula
    // stage's: -13 without marker results, -8 without formulas, else 1; a
    // reference to a value that is not finite fails its formula (-11).
    static int EvaluateFormulas(const CRecipeTriangle& recipe, CResultTriangle& results);

    static int CheckFormulationString(const CString& formulation, CString& readable,
                                      CRecipeTriangle* recipe);

    // Toolbox on 8-bit rasters, rows of exactly width bytes. 1 when the
    // operation ran, 0 for a null pointer or a negative or overflowing size
    // (nothing written). Pyramid reductions decimate by 2, 4 and 8.
    static int ImageResizeHalf(CQelImageData* source, CQelImageData* destination);
    static int ImageResizeQuarter(CQelImageData* source, CQelImageData* destination);
    static int ImageResizeOneEighth(CQelImageData* source, CQelImageData* destination);
    static int ImageAverage(unsigned char* source, unsigned char* destination, int width,
                            int height);
    static int ImageErode(unsigned char* source, unsigned char* destination, int width, int height);
    static int ImageDilate(unsigned char* source, unsigned char* destination, int width,
                           int height);
    static int ImageOR(unsigned char* first, unsigned char* second, unsigned char* destination,
                       int width, int height);
    static int ImageAND(unsigned char* first, unsigned char* second, unsigned char* destination,
                        int width, int height);
    static int ImageExclusiveOR(unsigned char* first, unsigned char* second,
                                unsigned char* destination, int width, int height);
    // (|Gx| + |Gy|) / 2 limited to 255; frame 0.
    static int ImageSobelEdge(unsigned char* source, unsigned char* destination, int width,
                              int height);
    // Signed 16-bit target of at least the source's size: -(Gx + Gy) / 2,
    // positive where the upper and left side is brighter. So along a
    // profile a dark-to-bright step gives negative values ("falling").
    static int ImageSobelEdge(CQelImageData* source, CQelImageData* target);
    // In place: 255 above the threshold, else 0.
    static int ImageThresholding(unsigned char* raster, int width, int height, int threshold);
    // In place, to one-pixel-wide lines.
    static int ImageThinning(unsigned char* raster, int width, int height);
    // 8-connected regions of pixels above 200, of at least 8 pixels,
    // appended to regions and sorted largest extent first (stable). The
    // raster's frame becomes 0 and every foreground pixel 128. 1 when the
    // list is not empty afterwards. The margin has no effect.
    static int ImageBlobAnalysis(unsigned char* raster, int width, int height,
                                 std::vector<CPixelRegion>& regions, int margin);

private:
    int ModelProcess(CQelImageData* model, CQelImageData* source);
    static int MatchFull(CQelImageData* search, CQelImageData* templ, const CRecipeModel* recipe,
                         CResultModel& result, CResultModelNote& note,
                         edgetriangle::engine::ModelCache& cache);
    static int MatchLevel(CQelImageData* search, CQelImageData* templ,
                          const CRecipeModel* recipe, CResultModel& result, CResultModelNote& note,
                          edgetriangle::engine::ModelCache& cache);
    static int MatchImage(CQelImageData* search, CQelImageData* templ, CRect* window,
                          double threshold, int& x, int& y, double& score);
    static int MatchImage(CQelImageData* search, CQelImageData* templ, CRect* window,
                          double threshold, double& x, double& y, double& score);

    int MarkerProcess(CQelImageData* measured);
    int MeasureImage(CQelImageData* measured, const CRecipeMarker* marker, CResultMarker& result);
    int Process_MeasureLine(CQelImageData& band, const CRecipeMarker* marker,
                            CResultMarker& result);
    int Process_MeasureCircle(CQelImageData& band, const CRecipeMarker* marker,
                              CResultMarker& result);
    int Process_MeasureEllipse(CQelImageData& band, const CRecipeMarker* marker,
                               CResultMarker& result);

    int ModelMarkerProcess(CQelImageData* model, CQelImageData* source);

    int MarkerFormulaProcess(CQelImageData* measured);
    int TriangleProcess(CQelImageData* model, CQelImageData* source);
    int FormulaProcess();
    int GetResultFormulation(const CString& formulation, CString& resolved);

    static int CalculateImageValue(int direction, unsigned char* buffer, int width, int height,
                                   int stride, std::vector<double>& profile);
    static int CalculateEdgeValue(int direction, short* buffer, int width, int height,
                                  int stride, std::vector<double>& edge, std::vector<int>& types,
                                  double positive, double negative);
    static int CalculateEdgeValue(const std::vector<double>& profile, std::vector<double>& edge,
                                  int kernelSize, double sigma);
    static int CalculateEdgeValue(const std::vector<double>& profile, std::vector<double>& edge,
                                  std::vector<int>& types, double positive, double negative,
                                  int kernelSize, double sigma);

    void CalculateEdgePosition(int subpixel, double positive, double negative, int iteration);
    int CalculateInterpolateLinear(CEdgeResult& edge, double threshold);
    int CalculateInterpolateQuadratic(CEdgeResult& edge);
    int CalculateInterpolateGaussian(CEdgeResult& edge, int polarity);
    int CalculateInterpolateQuadraticRegression(CEdgeResult& edge);
    int CalculateInterpolateGaussianRegression(CEdgeResult& edge, int polarity);
    int CalculateInterpolateGaussianRegressionReweight(CEdgeResult& edge, int polarity,
                                                       int iterations);
    int GetEdgeLeftPosition(int polarity, int searchType, int start, int end, double& position);
    int GetEdgeRightPosition(int polarity, int searchType, int start, int end, double& position);
    static void GetMinLocation(float* raster, int width, int height, int stride, int& x, int& y,
                               double& value);
    static void GetMaxLocation(float* raster, int width, int height, int stride, int& x, int& y,
                               double& value);

    // Owns the model cache; a copy starts empty.
    class CacheSlot {
    public:
        CacheSlot() noexcept;
        CacheSlot(const CacheSlot&) noexcept;
        CacheSlot& operator=(const CacheSlot&) noexcept;
        ~CacheSlot();
        // Throws std::bad_alloc.
        edgetriangle::engine::ModelCache& Get();

    private:
        std::unique_ptr<edgetriangle::engine::ModelCache> m_Cache;
    };

    // Owns the recipe's parsed formulas; a copy starts empty.
    class ProgramSlot {
    public:
        ProgramSlot() noexcept;
        ProgramSlot(const ProgramSlot&) noexcept;
        ProgramSlot& operator=(const ProgramSlot&) noexcept;
        ~ProgramSlot();
        // Throws std::bad_alloc.
        edgetriangle::formula::CFormulaProgram& Get();

    private:
        std::unique_ptr<edgetriangle::formula::CFormulaProgram> m_Program;
    };

    CacheSlot m_ModelCache;
    ProgramSlot m_FormulaProgram;
    CQelImageData m_ImageSource;
    CQelImageData m_ImageModel;
    CRecipeTriangle m_RecipeTriangle;
    CResultTriangle m_ResultTriangle;
    std::vector<CResultModelNote> m_ModelNotes;
    std::vector<CResultMarkerNote> m_MarkerNotes;
    // The last circle or ellipse marker's reason or fit, read into its note.
    edgetriangle::edge::CContourFit m_ContourFit;
    std::vector<double> m_ImageData;
    std::vector<double> m_EdgeData;
    std::vector<int> m_EdgeType;
    std::vector<CEdgeResult> m_EdgeResult;
    std::vector<edgetriangle::edge::CContourPoint> m_MarkerContour;
    std::vector<std::vector<edgetriangle::edge::CContourPoint>> m_ContourPoints;
};
