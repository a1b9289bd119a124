#pragma once

// Everything a host needs.
#include "edgetriangle/Export.h"
#include "edgetriangle/framework/CString.h"
#include "edgetriangle/framework/Rect.h"
#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/imagelib/ImageProcess.h"
#include "edgetriangle/imagelib/DataFitting.h"
#include "edgetriangle/records/RecipeModel.h"
#include "edgetriangle/records/RecipeMarker.h"
#include "edgetriangle/records/FormulaItem.h"
#include "edgetriangle/records/RecipeFormula.h"
#include "edgetriangle/records/RecipeTriangle.h"
#include "edgetriangle/records/ResultModel.h"
#include "edgetriangle/records/ResultMarker.h"
#include "edgetriangle/records/ResultFormula.h"
#include "edgetriangle/records/ResultTriangle.h"
#include "edgetriangle/records/LineData.h"
#include "edgetriangle/records/Codes.h"
#include "edgetriangle/edge/EdgeResult.h"
#include "edgetriangle/toolbox/PixelRegion.h"
#include "edgetriangle/recipe/RecipeManager.h"
#include "edgetriangle/engine/Engine.h"

// What the library's own tools use beyond the host's classes: text and
// image files, recipe texts, keys, lists and folders, formula checks,
// marker windows, line profiles.
#include "edgetriangle/framework/AtomicFile.h"
#include "edgetriangle/framework/TextFile.h"
#include "edgetriangle/imagelib/ImageFile.h"
#include "edgetriangle/recipe/RecipeFolder.h"
#include "edgetriangle/recipe/RecipeKeys.h"
#include "edgetriangle/recipe/RecipeListEntries.h"
#include "edgetriangle/recipe/RecipeText.h"
#include "edgetriangle/formula/ExpressionCheck.h"
#include "edgetriangle/edge/ContourPoint.h"
#include "edgetriangle/edge/MarkerWindow.h"
#include "edgetriangle/engine/LineProfile.h"
