// toolkit.cpp - the toolkit's headers in quotes are not ours, though the client has an app.h.
#include "wx/app.h"
#include <wx/app.h>
#include "probe_base.h"
#include "../client/app.h"
