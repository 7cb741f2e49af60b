// angle.cpp - a panel that names client headers with angle brackets and after a comment, beside
// includes and look-alikes that are allowed.
#include <probe_client.h>
#include <client/probe_client.h>
/* a comment over
   two lines */ #include "probe_client.h"
#include <time.h>
#include <other/probe_client.h>
#include <probe_base.h>
// #include "probe_client.h"

const char *probe_text = R"(
#include "probe_client.h"
)";
