#include "edgetriangle/edge/MarkerWindow.h"

namespace edgetriangle::edge {

bool MarkerWindow(const CRecipeMarker& marker, int imageWidth, int imageHeight, CRect& window) noexcept
{
    int width = 0;
    if (!MarkerWindowWidth(marker.m_RoiLeft, marker.m_RoiTop, marker.m_RoiWidth, marker.m_RoiHeight,
                           imageWidth, imageHeight, width))
        return false;
    window = CRect(marker.m_RoiLeft, marker.m_RoiTop, marker.m_RoiLeft + width,
                   marker.m_RoiTop + marker.m_RoiHeight);
    return true;
}

}  // namespace edgetriangle::edge
