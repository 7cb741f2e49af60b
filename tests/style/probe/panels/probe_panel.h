// probe_panel.h - a panel header of the probe.
#pragma once

int probe_panel_value();
