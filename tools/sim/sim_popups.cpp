// sim_popups.cpp - the extra popup windows of morvane-sim's world (see sim_popups.h).
#include "sim_popups.h"

#include "sim_records.h"

namespace sim {

namespace {

struct popup_def {
    const char *name, *title, *size, *command, *options;
};

// With "Inventory" and "Who" these make seventeen: "Journal", the last, gets no menu entry.
const popup_def extra_popups[] = {
    {"Quests", "Quest log", "44 12", "quests", ""},
    {"Spells", "Spell book", "30 10", "", ""},
    {"Skills", "Skills", "30 10", "", ""},
    {"Bank", "Bank vault", "30 8", "", "menuonly"},
    {"Mail", "Letters", "40 10", "", ""},
    {"Pets", "Pets", "30 8", "", ""},
    {"Recipes", "Recipes", "40 12", "", "nowrap"},
    {"Bestiary", "Bestiary", "40 12", "bestiary", ""},
    {"Titles", "Titles", "30 8", "", ""},
    {"Friends", "Friends", "30 10", "", ""},
    {"Clan", "Clan roster", "36 10", "", ""},
    {"Auction", "Auction house", "48 12", "", "noscroll"},
    {"Bread & Butter", "Kitchen", "30 8", "", ""},
    {"Herbs", "Herbalism", "30 8", "", ""},
    {"Journal", "Journal", "50 14", "journal", ""},
};

}  // namespace

std::string extra_popup_records()
{
    std::string out;
    for (const popup_def &p : extra_popups) {
        std::string data = std::string(p.name) + "\n" + p.title + "\n" + p.size + "\n" + p.command + "\n";
        if (*p.options) data += std::string(p.options) + "\n";
        out += record("window_create", data);
    }
    return out;
}

std::string popup_page(const std::string &window, const std::string &name)
{
    std::string body;
    if (window == "Quests") {
        body = "\x1b[1m\x1b[33mQuests of " + name + "\x1b[0m\r\n"
               "  The rat in the cellar (active)\r\n"
               "  A letter for Brannoc (done)\r\n";
    } else if (window == "Bestiary") {
        // Longer than the window: the server sends it whole each time, and the player's place in it is
        // the client's to keep.
        static const char *const beasts[] = {"rat", "bat", "wolf", "boar", "heron", "adder", "toad", "crow"};
        body = "\x1b[1m\x1b[32mBestiary of " + name + "\x1b[0m\r\n";
        for (int i = 1; i <= 60; i++)
            body += "  " + std::to_string(i) + ". the " + beasts[i % 8] + " of the " +
                    (i % 3 == 0 ? "moor" : i % 3 == 1 ? "fen" : "forest") + "\r\n";
    } else if (window == "Journal") {
        body = "\x1b[1m\x1b[36mJournal\x1b[0m\r\n"
               "  Day 1: arrived in Morvane.\r\n"
               "  Day 2: the rats grow bolder.\r\n";
    } else {
        return "";
    }
    return record("divert", window) + text_escape(body) + short_record("undivert");
}

}  // namespace sim
