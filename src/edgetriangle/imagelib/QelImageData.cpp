#include "edgetriangle/imagelib/QelImageData.h"

// Placeholder until the image class lands.
CQelImageData::CQelImageData(int width, int height, int depth, int channels) { CreateImage(width, height, depth, channels); }
CQelImageData::CQelImageData(const CQelImageData& other) = default;
CQelImageData& CQelImageData::operator=(const CQelImageData& other) = default;
CQelImageData::CQelImageData(CQelImageData&& other) noexcept = default;
CQelImageData& CQelImageData::operator=(CQelImageData&& other) noexcept = default;
int CQelImageData::CreateImage(int, int, int, int) { return 0; }
int CQelImageData::ClearImage(int) { return 0; }
void CQelImageData::ReleaseImage() noexcept { m_Data.clear(); m_Width = m_Height = m_WidthStep = m_Channels = 0; }
int CQelImageData::GetImageExist() const noexcept { return m_Data.empty() ? 0 : 1; }
int CQelImageData::GetBpp() const noexcept { return 0; }
std::size_t CQelImageData::GetImageSize() const noexcept { return m_Data.size(); }
unsigned char* CQelImageData::GetImageBuffer() noexcept { return m_Data.empty() ? nullptr : m_Data.data(); }
const unsigned char* CQelImageData::GetImageBuffer() const noexcept { return m_Data.empty() ? nullptr : m_Data.data(); }
int CQelImageData::CopyImageFrom(const CQelImageData*) { return 0; }
int CQelImageData::GetPixelValue(int, int, int, int&) const noexcept { return 0; }
int CQelImageData::SetPixelValue(int, int, int, int) noexcept { return 0; }
int CQelImageData::GetSubImage(const CRect&, CQelImageData*) const { return 0; }
int CQelImageData::GetBandImage(int, CQelImageData*) const { return 0; }
int CQelImageData::GetBandImage(int, int, int, int, int, CQelImageData*) const { return 0; }
int CQelImageData::LoadImageA(const CString&) { return 0; }
int CQelImageData::SaveImage(const CString&) const { return 0; }
