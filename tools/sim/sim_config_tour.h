// sim_config_tour.h - the world's "panels" command: one "config" record for every section the client
// knows, so a player (or an end-to-end test) sees each panel switched on or flashed once.
#pragma once

#include <string>
#include <vector>

// The data of each "config" record the command sends, in order. Every section appears at least once.
const std::vector<std::string> &config_tour_records();
