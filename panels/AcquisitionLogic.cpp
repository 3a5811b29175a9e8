/*
 * Pure rules of the acquisition panel, computed from plain values with no window involved.
 * Exposure ranges take the larger minimum and a maximum that ignores an ExposureMax of 0.
 * ExposureWriteBack holds a value within such a range. The software-trigger and knee functions
 * decide what is enabled, and CollapseShift gives how far a collapsed section moves the controls
 * below it.
 */
#include "panels/AcquisitionLogic.h"

#include <algorithm>
#include <climits>

namespace acq {

namespace {

std::int64_t MaximumOf(const ExposureLimits& limits)
{
    // ExposureMax counts only when non-zero and below the link's maximum. With a link maximum of
    // 1000, an ExposureMax of 500 gives 500, while 2000 or 0 gives 1000.
    if (limits.exposureMax != 0 && limits.exposureMax < limits.linkMax)
        return limits.exposureMax;
    return limits.linkMax;
}

}  // namespace

ExposureRange RefreshExposureRange(const ExposureLimits& limits)
{
    return {std::max(limits.linkMin, limits.exposureMin), MaximumOf(limits)};
}

ExposureRange LiveExposureRange(const ExposureLimits& limits, bool triggered)
{
    return {std::max(limits.linkMin, limits.exposureMin), triggered ? limits.linkMax : MaximumOf(limits)};
}

std::optional<int> ExposureWriteBack(int value, const ExposureRange& range)
{
    if (range.max == 0)
        return std::nullopt;
    // Both bounds are saturated to the int range before comparing, so a 64-bit bound above INT_MAX
    // acts as INT_MAX.
    const int min = ToControlInt(range.min);
    const int max = ToControlInt(range.max);
    if (value >= min && value <= max)
        return std::nullopt;
    // A range given the wrong way round holds at its minimum, as the slider group does.
    return value < min || max < min ? min : max;
}

int ToControlInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

bool SoftwareTriggerEnabled(bool debug, std::optional<int> triggerType, std::optional<int> acquisitionMode)
{
    // An empty optional compares unequal to 4 and to 1, so an unread type or mode enables the
    // button only in debug mode.
    return debug || (triggerType == 4 && acquisitionMode == 1);
}

KneeState KneeRules(bool debug, std::optional<int> wdrMode)
{
    if (!wdrMode)
        return {debug, true};
    return {debug || *wdrMode != 0, debug || *wdrMode != 1};
}

int CollapseShift(int bottomBelow, int bottomAbove)
{
    // With the control below ending at 120 and the last one kept ending at 100, the shift is 120 -
    // 8 - 100 = 12.
    return bottomBelow - kCollapseMargin - bottomAbove;
}

}  // namespace acq
