#include "edgetriangle/imagelib/ImageFile.h"

#include "edgetriangle/imagelib/QelImageData.h"

namespace edgetriangle::imagelib {

int LoadImageFile(const CString&, CQelImageData&) { return 0; }
int SaveImageFile(const CQelImageData&, const CString&) { return 0; }

}  // namespace edgetriangle::imagelib
