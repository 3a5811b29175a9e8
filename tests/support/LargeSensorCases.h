// Which configurations have the flash's large layout (5 and 9 onwards), which both flash tools
// read and write by, and which are 47M sensors (5, 9 and 11: the image panel's rule only). One
// table for the configuration table's, the dialogs' and the main window's tests.
#pragma once

namespace corvel::test {

struct LargeSensorCase {
    int config;
    bool flash;      ///< the large flash layout: the download terminal and the defect-map editor
    bool sensor47M;  ///< the 47M sensor (not a flash fact)
};

inline constexpr LargeSensorCase kLargeSensorCases[] = {
    {4, false, false}, {5, true, true},  {8, false, false}, {9, true, true},
    {10, true, false}, {11, true, true}, {12, true, false},
};

}  // namespace corvel::test
