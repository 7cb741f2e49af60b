// sim_popups.h - the world's extra popup windows and its second channel: fifteen more windows defined
// at login beside "Inventory" and "Who" (so the seventeenth shows the client's limit of sixteen Popups
// menu entries, and one name carries an "&"), and the pages that the "quests", "journal" and "bestiary"
// commands divert into them (the bestiary's 61 lines are longer than its window).
#pragma once

#include <string>

namespace sim {

// The "window_create" records of the fifteen extra windows, in the order they are defined.
std::string extra_popup_records();
// The records and text of one page diverted into the named window ("Quests", "Journal" or "Bestiary"),
// for the player called name; "" for any other window.
std::string popup_page(const std::string &window, const std::string &name);

}  // namespace sim
