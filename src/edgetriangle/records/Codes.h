#pragma once

// The named values of the records' integer codes. The values are those the
// records have always held, so hosts that compare with plain integers keep
// working; a name tells which stage a shared value belongs to.
namespace edgetriangle {

// CRecipeMarker::m_MeasureType and CResultMarker::m_MeasureType.
namespace measure {
inline constexpr int kLine = 0;
inline constexpr int kCircle = 1;
inline constexpr int kEllipse = 2;
}  // namespace measure

// CRecipeMarker::m_TypePreprocess of a line marker.
namespace preprocess {
inline constexpr int kIntensity = 0;
inline constexpr int kGradient = 1;
}  // namespace preprocess

// CRecipeModel::m_TypeMethod.
namespace method {
inline constexpr int kSingleLevel = 0;
inline constexpr int kPyramid = 1;
}  // namespace method

// The results of the engine's entry points and the m_Status of every
// result record. Success is 1 everywhere; a record that no run has filled
// holds 0. Some failure values mean one thing for a whole stage and another
// for a single record: both names are given, with the same value.
namespace status {
inline constexpr int kSuccess = 1;
inline constexpr int kNotRun = 0;

// Model location, before any model is processed.
inline constexpr int kNoModelImage = -1;
inline constexpr int kNoSourceImage = -2;
inline constexpr int kNoModels = -6;
// One model's status.
inline constexpr int kModelBandMissing = -4;
inline constexpr int kSourceBandMissing = -5;
inline constexpr int kUnknownMethod = -6;
inline constexpr int kModelNotFound = -9;

// From the located model to the markers.
inline constexpr int kModelRectNotCut = -3;
inline constexpr int kNoModelResults = -9;
inline constexpr int kFirstModelNotFound = -12;

// Marker measurement, for the whole stage.
inline constexpr int kNoMeasuredImage = -2;
inline constexpr int kNoMarkers = -7;
inline constexpr int kMarkerFailed = -10;
// One marker's status.
inline constexpr int kWindowNotCut = -3;
inline constexpr int kUnknownMeasurement = -10;  // measure type or preprocessing
inline constexpr int kFirstEdgeMissing = -15;
inline constexpr int kSecondEdgeMissing = -16;
inline constexpr int kSobelFailed = -17;
inline constexpr int kContourFailed = -18;  // circle and ellipse: any step

// Formula evaluation, for the whole stage.
inline constexpr int kNoFormulas = -8;
inline constexpr int kNoMarkerResults = -13;
// One formula's status.
inline constexpr int kFormulaFailed = -11;
}  // namespace status

}  // namespace edgetriangle
