// direction.cpp - map step to compass angle. The integer form divides by 6.2832 rather than 2 pi and
// nudges dx by 0.001: the automap's angles have always come out of exactly this arithmetic.
#include "direction.h"

#include <cmath>

int32_t xirr_direction_angle(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return 90;
    int32_t a = (int32_t)std::floor(std::atan(std::fabs((double)dy / ((double)dx + 0.001))) * 360.0 / 6.2832 + 0.5);
    int32_t angle;
    if (dx >= 0 && dy < 0)
        angle = -a;
    else if (dx < 0 && dy < 0)
        angle = a - 180;
    else if (dx < 0)
        angle = 180 - a;
    else
        angle = a;
    angle %= 360;
    if (angle < 0) angle += 360;
    return angle;
}

double xirr_direction_angle_double(double dx, double dy)
{
    if (dx == 0) return dy < 0 ? 270.0 : 90.0;
    double a = std::atan(std::fabs(dy / dx)) * 180.0 / 3.141592654;
    double angle;
    if (dx >= 0 && dy < 0)
        angle = -a;
    else if (dx < 0 && dy < 0)
        angle = a - 180;
    else if (dx < 0)
        angle = 180 - a;
    else
        angle = a;
    while (angle < 0) angle += 360;
    while (angle > 360) angle -= 360;
    return angle;
}
