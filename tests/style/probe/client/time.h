// time.h - a client header that shares its name with a C standard header.
#pragma once
