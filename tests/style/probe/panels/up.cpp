// up.cpp - a panel that includes a client header (a layer up), beside includes that are allowed.
#include <threads.h>

#include "probe_base.h"
#include "probe_client.h"
#include "not_a_library_header.h"
