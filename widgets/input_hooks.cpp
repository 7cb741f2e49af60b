// input_hooks.cpp - the installed frame services of the input line.
#include "input_hooks.h"

static xirr_input_frame_services *installed_services;

void xirr_set_input_services(xirr_input_frame_services *services) { installed_services = services; }

xirr_input_frame_services *xirr_get_input_services() { return installed_services; }
