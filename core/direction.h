// direction.h - the compass angle of a map step, for the automap. y grows upwards and angles run
// counter-clockwise from east: (1, 0) is 0, (0, 1) is 90, (-1, 0) is 180, (0, -1) is 270.
#pragma once

#include <cstdint>

// Whole degrees 0..359; (0, 0) gives 90. Cannot fail.
int32_t xirr_direction_angle(int32_t dx, int32_t dy);
// Degrees 0..360 (360 itself can come out); dx 0 gives 270 for dy below 0, else 90. Cannot fail.
double xirr_direction_angle_double(double dx, double dy);
