#include "CameraCalibration.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace {

bool ParseCount(const std::string& text, int& out)
{
    if (text.empty() || text.size() > 3) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool ParsePitch(const std::string& text, double& out)
{
    if (text.empty() || text.size() > 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (!in || in.peek() != std::char_traits<char>::eof()) return false;
    out = value;
    return true;
}

}  // namespace

int CCalibrationPattern::Parse(const std::string& text, std::string& problem)
{
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        problem = "the pattern is not KIND:COLSxROWS:PITCH (e.g. chessboard:9x6:5)";
        return 0;
    }
    const std::string kind = text.substr(0, first);
    const std::string size = text.substr(first + 1, second - first - 1);
    const std::string pitchText = text.substr(second + 1);
    CCalibrationPattern parsed;
    if (kind == "chessboard") {
        parsed.m_Kind = Chessboard;
    } else if (kind == "circles") {
        parsed.m_Kind = Circles;
    } else {
        problem = "the pattern kind is '" + kind + "', not chessboard or circles";
        return 0;
    }
    const std::size_t x = size.find('x');
    if (x == std::string::npos || !ParseCount(size.substr(0, x), parsed.m_Columns) ||
        !ParseCount(size.substr(x + 1), parsed.m_Rows)) {
        problem = "the pattern size '" + size + "' is not COLSxROWS (e.g. 9x6)";
        return 0;
    }
    const int least = parsed.m_Kind == Chessboard ? 3 : 2;
    if (parsed.m_Columns < least || parsed.m_Rows < least || parsed.m_Columns > 200 || parsed.m_Rows > 200) {
        problem = "the pattern needs " + std::to_string(least) + " to 200 columns and rows";
        return 0;
    }
    if (!ParsePitch(pitchText, parsed.m_Pitch) || !(parsed.m_Pitch > 0) || !std::isfinite(parsed.m_Pitch)) {
        problem = "the pitch '" + pitchText + "' is not a positive number";
        return 0;
    }
    parsed.m_Text = text;
    *this = parsed;
    return 1;
}
