// sim_config_tour.cpp - the records of the world's "panels" command.
#include "sim_config_tour.h"

const std::vector<std::string> &config_tour_records()
{
    // Panels are switched on before anything flashes, so every flash has a panel to blink.
    static const std::vector<std::string> records = {
        "fkey_buttons enable",  "direction_buttons enable", "exp_bar enable",
        "automap flash",        "hint_buttons flash",       "status_bar flash",
        "popup_buttons flash",  "main_window flash",        "input_window flash",
    };
    return records;
}
