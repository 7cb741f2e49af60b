// probe_base.h - a core header of the style checker's probe: clean, included from every layer.
#pragma once

int xirr_probe_base_value();
