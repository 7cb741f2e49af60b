// using.cpp - banned names brought in by a using-declaration or reached through a namespace alias or a
// namespace of ours, beside look-alikes that are allowed.
#include <cstdlib>
#include <cstring>

#include "probe_base.h"

using ::system;
namespace cs = std;
namespace qq {
using ::strcpy;
}
namespace q2 = qq;
namespace probe_outer::probe_inner {
int probe_nested();
}

void probe_using(char *a, const char *b)
{
    cs::strcpy(a, b);
    qq::strcpy(a, b);
    q2::strcat(a, b);
    probe_outer::probe_inner::sprintf(a, b);
    xirr_other::popen(a);
    cs::strlen(a);
    using std::memcpy;
}
