// app.h - a client header that shares its name with a header of the toolkit (wx/app.h).
#pragma once
