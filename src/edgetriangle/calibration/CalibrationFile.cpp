#include "Calibration.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "edgetriangle/framework/AtomicFile.h"

namespace {

using Json = nlohmann::json;

// Calibration files are a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

bool ReadNumbers(const Json& j, const char* key, double* out, std::size_t count, std::string& problem)
{
    const auto it = j.find(key);
    if (it == j.end()) {
        problem = std::string("no \"") + key + "\"";
        return false;
    }
    // Both shapes for matrices: rows of three, or the nine numbers flat.
    std::vector<double> values;
    const auto take = [&](const Json& v) {
        if (!v.is_number()) return false;
        values.push_back(v.get<double>());
        return true;
    };
    bool ok = it->is_array();
    for (std::size_t i = 0; ok && i < it->size(); ++i) {
        const Json& e = (*it)[i];
        if (e.is_array()) {
            for (std::size_t c = 0; ok && c < e.size(); ++c) ok = take(e[c]);
        } else {
            ok = take(e);
        }
        if (values.size() > count) ok = false;
    }
    if (!ok || values.size() != count) {
        problem = std::string("\"") + key + "\" is not " + std::to_string(count) + " numbers";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            problem = std::string("\"") + key + "\" holds a number that is not finite";
            return false;
        }
        out[i] = values[i];
    }
    return true;
}

Json Rows(const std::array<double, 9>& m)
{
    return Json::array({{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}});
}

}  // namespace

int CCalibration::Check(std::string& problem) const
{
    const auto& K = m_CameraMatrix;
    const auto& R = m_PlaneRotation;
    const auto finite = [](const auto& a) {
        for (double v : a)
            if (!std::isfinite(v)) return false;
        return true;
    };
    if (m_ImageWidth <= 0 || m_ImageHeight <= 0 || m_ImageWidth > 1000000 || m_ImageHeight > 1000000) {
        problem = "the image size is not between 1 and 1000000 pixels";
        return 0;
    }
    if (!finite(K) || !finite(m_Distortion) || !finite(R) || !finite(m_PlaneTranslation) || !std::isfinite(m_RmsPx)) {
        problem = "a number is not finite";
        return 0;
    }
    if (!(K[0] > 0) || !(K[4] > 0) || K[3] != 0 || K[6] != 0 || K[7] != 0 || K[8] != 1) {
        problem = "the camera matrix is not [fx s cx; 0 fy cy; 0 0 1] with positive focal lengths";
        return 0;
    }
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double dot = R[a] * R[b] + R[3 + a] * R[3 + b] + R[6 + a] * R[6 + b];
            if (std::abs(dot - (a == b ? 1.0 : 0.0)) > 1e-6) {
                problem = "the plane rotation is not a rotation matrix";
                return 0;
            }
        }
    const double det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                       R[2] * (R[3] * R[7] - R[4] * R[6]);
    if (det < 0) {
        problem = "the plane rotation is a reflection";
        return 0;
    }
    const double distance =
        R[2] * m_PlaneTranslation[0] + R[5] * m_PlaneTranslation[1] + R[8] * m_PlaneTranslation[2];
    if (!(std::abs(distance) > 0)) {
        problem = "the measurement plane passes through the camera";
        return 0;
    }
    if (m_RmsPx < 0 || m_Views < 1) {
        problem = "rms_px is negative or views is below 1";
        return 0;
    }
    if (m_Unit.empty()) {
        problem = "the unit is empty";
        return 0;
    }
    return 1;
}

int CCalibration::Load(const std::string& path, std::string& problem)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem = std::filesystem::exists(path, error) ? "not a regular file" : "no such file";
        return 0;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileBytes) {
        problem = error ? error.message() : "larger than 1 MiB: not a calibration file";
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot be opened for reading";
        return 0;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Read(text.str(), problem);
}

int CCalibration::Read(const std::string& text, std::string& problem)
{
    if (text.size() > kMaxFileBytes) {
        problem = "larger than 1 MiB: not a calibration file";
        return 0;
    }
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "not a JSON object";
        return 0;
    }
    CCalibration read;
    const auto integer = [&](const char* key, int& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer() || it->get<long long>() < -2147483647LL ||
            it->get<long long>() > 2147483647LL) {
            problem = std::string("\"") + key + "\" is missing or not an integer";
            return false;
        }
        out = static_cast<int>(it->get<long long>());
        return true;
    };
    const auto number = [&](const char* key, double& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number()) {
            problem = std::string("\"") + key + "\" is missing or not a number";
            return false;
        }
        out = it->get<double>();
        return true;
    };
    const auto text_of = [&](const char* key, std::string& out, bool required) {
        const auto it = j.find(key);
        if (it == j.end() && !required) return true;
        if (it == j.end() || !it->is_string()) {
            problem = std::string("\"") + key + "\" is missing or not a string";
            return false;
        }
        out = it->get<std::string>();
        return true;
    };
    if (!integer("image_width", read.m_ImageWidth) || !integer("image_height", read.m_ImageHeight) ||
        !ReadNumbers(j, "camera_matrix", read.m_CameraMatrix.data(), 9, problem) ||
        !ReadNumbers(j, "distortion", read.m_Distortion.data(), 5, problem) ||
        !ReadNumbers(j, "plane_rotation", read.m_PlaneRotation.data(), 9, problem) ||
        !ReadNumbers(j, "plane_translation", read.m_PlaneTranslation.data(), 3, problem) ||
        !number("rms_px", read.m_RmsPx) ||
        !integer("views", read.m_Views) || !text_of("pattern", read.m_Pattern, false) ||
        !text_of("unit", read.m_Unit, true))
        return 0;
    if (!read.Check(problem)) return 0;
    *this = read;
    return 1;
}

std::string CCalibration::Text() const
{
    nlohmann::ordered_json j;
    j["image_width"] = m_ImageWidth;
    j["image_height"] = m_ImageHeight;
    j["camera_matrix"] = Rows(m_CameraMatrix);
    j["distortion"] = m_Distortion;
    j["plane_rotation"] = Rows(m_PlaneRotation);
    j["plane_translation"] = m_PlaneTranslation;
    j["rms_px"] = m_RmsPx;
    j["views"] = m_Views;
    j["pattern"] = m_Pattern;
    j["unit"] = m_Unit;
    // One key a line, each matrix on its line: the file reads at a glance.
    std::string text = "{\n";
    for (auto it = j.begin(); it != j.end(); ++it)
        text += std::string(it == j.begin() ? "" : ",\n") + "  " + nlohmann::ordered_json(it.key()).dump() + ": " +
                it.value().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return text + "\n}\n";
}

int CCalibration::Save(const std::string& path, std::string& problem) const
{
    if (!Check(problem)) return 0;
    if (!edgetriangle::framework::WriteFileAtomically(path, Text())) {
        problem = "cannot be written";
        return 0;
    }
    return 1;
}
