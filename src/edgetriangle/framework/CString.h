#pragma once

#include <string>
#include <vector>

// Narrow, byte-wise text, copied by value.
using CString = std::string;
using CStringArray = std::vector<CString>;
