#include "edgetriangle/engine/Engine.h"

CEdgeTriangle::CEdgeTriangle() = default;

// Copies member by member, except that the new engine's model cache starts empty and is rebuilt
// when needed.
CEdgeTriangle::CEdgeTriangle(const CEdgeTriangle& other) = default;

CEdgeTriangle& CEdgeTriangle::operator=(const CEdgeTriangle& other) = default;

CEdgeTriangle::~CEdgeTriangle() = default;

void CEdgeTriangle::Reset()
{
    m_ModelCache = CacheSlot();
    m_FormulaProgram = ProgramSlot();
    m_ImageSource.ReleaseImage();
    m_ImageModel.ReleaseImage();
    m_RecipeTriangle.Reset();
    m_ResultTriangle.Reset();
    m_ModelNotes.clear();
    m_MarkerNotes.clear();
}

void CEdgeTriangle::ResetImageSource() { m_ImageSource.ReleaseImage(); }
void CEdgeTriangle::ResetImageModel()
{
    m_ModelCache = CacheSlot();
    m_ImageModel.ReleaseImage();
}
void CEdgeTriangle::ResetRecipeTriangle()
{
    m_FormulaProgram = ProgramSlot();
    m_RecipeTriangle.Reset();
}
void CEdgeTriangle::ResetResultTriangle()
{
    m_ResultTriangle.Reset();
    m_ModelNotes.clear();
    m_MarkerNotes.clear();
}

namespace {

int CopyImageInto(CQelImageData& target, CQelImageData* image)
{
    if (image == nullptr || !image->GetImageExist()) return 0;
    return target.CopyImageFrom(image);
}

}  // namespace

int CEdgeTriangle::SetImageSource(CQelImageData* image) { return CopyImageInto(m_ImageSource, image); }
// The model cache needs no reset here, because each model location compares the image with the
// kept data's origin.
int CEdgeTriangle::SetImageModel(CQelImageData* image) { return CopyImageInto(m_ImageModel, image); }

int CEdgeTriangle::SetRecipeTriangle(const CRecipeTriangle& recipe)
{
    // The address test skips self-assignment, which can occur because GetRecipeTriangle hands out
    // the engine's own recipe.
    if (recipe.GetRecipeModelCount() > 0 && recipe.GetRecipeMarkerCount() > 0 &&
        recipe.GetRecipeFormulaCount() > 0 && &recipe != &m_RecipeTriangle) {
        m_RecipeTriangle = recipe;
    }
    return 0;
}

// Points into the engine, so changes take effect directly and the pointer is valid only while the
// engine lives.
CRecipeTriangle* CEdgeTriangle::GetRecipeTriangle() { return &m_RecipeTriangle; }
CResultTriangle* CEdgeTriangle::GetResultTriangle() { return &m_ResultTriangle; }

std::vector<double> CEdgeTriangle::GetImageData() const { return m_ImageData; }
std::vector<double> CEdgeTriangle::GetEdgeData() const { return m_EdgeData; }
std::vector<int> CEdgeTriangle::GetEdgeType() const { return m_EdgeType; }
std::vector<CEdgeResult> CEdgeTriangle::GetEdgeResult() const { return m_EdgeResult; }

std::vector<edgetriangle::edge::CContourPoint> CEdgeTriangle::GetContourPoints(std::size_t marker) const
{
    return marker < m_ContourPoints.size() ? m_ContourPoints[marker]
                                           : std::vector<edgetriangle::edge::CContourPoint>();
}
