// probe_panel.h - a panel header of the probe.
#pragma once

int xirr_probe_panel_value();
