#pragma once

class CQelImageData;
class CRecipeModel;
class CResultModel;
class CResultModelNote;

namespace edgetriangle::engine {

class ModelCache;

// Model location over angle (the recipe's m_AngleRange not 0) in the
// source's band at full resolution. Coarse to fine on the pyramid: the
// model's central square, turned by one step that fits its size, matched
// over the whole coarsest level; the best places then followed down the
// levels by a joint fit of centre and angle on the whole model, with the
// recipe's threshold and stop rules applied to the whole model's NCC at
// each level. Returns 1 (result filled) or -9, the note saying why in
// words, and whether the sub-pixel pose was made. Throws std::bad_alloc.
int LocateTurned(CQelImageData& source, const CRecipeModel& recipe, ModelCache& cache, CResultModel& result,
                 CResultModelNote& note);

}  // namespace edgetriangle::engine
