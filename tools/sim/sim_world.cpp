// sim_world.cpp - a game session in morvane-sim's world (see sim_world.h).
//
// Index:
//   [texts]     colours, banner, help
//   [state]     the session record
//   [records]   builders for the status records (hp, xpp, group, skystate, ...)
//   [room]      looking and walking
//   [combat]    the rat
//   [commands]  the command table and its handlers
//   [session]   login and the main loop
#include "sim_world.h"

#include "sim_config_tour.h"
#include "sim_buttons.h"
#include "sim_map.h"
#include "sim_popups.h"
#include "sim_records.h"
#include "sim_sound.h"
#include "sim_status.h"
#include "sim_util.h"

#include <cctype>
#include <cstdio>
#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace sim {

// ---- [texts] ------------------------------------------------------------------------------------

// One parameter per escape sequence: the client's display reads "ESC [ 1 ; 3 1 m" as the bold
// code followed by the text "31m", so bold and colour are two sequences.
#define C_RESET "\x1b[0m"
// Each colour macro except reset is two sequences, and green begins with a reset rather than bold.
// The word is a plain string literal, so it joins by concatenation with the text around it.
#define C_RED "\x1b[1m\x1b[31m"
#define C_GREEN "\x1b[0m\x1b[32m"
#define C_YELLOW "\x1b[1m\x1b[33m"
#define C_BLUE "\x1b[1m\x1b[34m"
#define C_MAGENTA "\x1b[1m\x1b[35m"
#define C_CYAN "\x1b[1m\x1b[36m"
#define C_WHITE "\x1b[1m\x1b[37m"

// Sent by say() like other game text, so any ';' in it would be doubled by text_escape.
static const char banner[] =
    "\r\n" C_CYAN "        M O R V A N E" C_RESET "\r\n"
    C_WHITE "   (morvane-sim, a local stand-in server)" C_RESET "\r\n\r\n";

// Shown for "help" or "commands". Command words are lowercased by first_word, so "HELP" works as
// well.
static const char help_text[] =
    "\r\n" C_YELLOW "Commands:" C_RESET "\r\n"
    "  look, scan, north/east/south/west/up/down (n e s w u d), recall\r\n"
    "  kill rat, flee, score, group, time, inventory, who\r\n"
    "  say <text>, gossip <text>, ooc <text>, quests, journal, bestiary\r\n"
    "  wield, remove, sleep, wake, cast\r\n"
    "  sound <name>, flash <panel>, panels, colorflash, hints, bclear, fclear, debughint, quit\r\n"
    "  party join|leave|pet, sky <minute>, icons all|none, hostile\r\n";

// ---- [state] ------------------------------------------------------------------------------------

enum login_stage { STAGE_NAME, STAGE_PASSWORD, STAGE_PLAYING };

// One per connection, owned by world_session's stack frame. Every handler appends its output to
// out, and the loop sends it after each line and timer pass.
struct session {
    conn *c;
    int id;
    const world_options *opt;
    // Moves only forward: NAME to PASSWORD in answer_line, and PASSWORD to PLAYING in enter_game.
    // Timers and commands act only in PLAYING.
    login_stage stage = STAGE_NAME;
    int password_tries = 0;
    std::string name;
    std::string client_uuid;       // from the identification line
    std::string out;               // bytes waiting to be sent
    bool quit = false;
    // Seeded with 1 here, then reseeded per session id in world_session.
    rng random{1};

    int room = world_start_room;
    int hp = 50, hp_max = 50, mana = 30, mana_max = 30, mv = 80, mv_max = 80;
    // Index 0 is the shown experience: 120 prints as 12.0% in score, and the rat adds 250, capped
    // at 1000.
    int xp[3] = {120, 40, 0};      // tenths of a percent
    bool wielding = false, asleep = false, spell = false;

    status_party party;

    bool rat_alive = true;
    int rat_hp = 100;              // percent
    bool fighting = false;
    // Absolute now_ms() time of the next round. It is only looked at while fighting is true.
    int64_t next_round = 0;
    // Absolute time the rat comes back. It is only looked at while rat_alive is false.
    int64_t rat_respawn = 0;

    // Minutes since the game day's midnight, 0 to 1439. timers() advances it by 10 each sky
    // period.
    int minute = 540;              // 9:00 am
    int64_t next_sky = 0;

    int brannoc_hp = 42;
    // Each open window is stored as "|name|", so two windows a and b give "|a||b|" and a search
    // for "|b|" still matches exactly.
    std::string open_windows;      // names of the popup windows the client has open, "|"-separated
    std::string last_status;       // the last "qxlstatus" line
};

// Game text: every ";" is doubled, so the framing hands the text on unchanged and never mistakes
// it for the start of a record.
static void say(session &s, const std::string &text)
{
    // Used for everything the player reads, including prompts and ANSI colour codes.
    s.out += text_escape(text);
}

// Records and telnet commands: sent as they are.
static void put(session &s, const std::string &bytes)
{
    // Bytes built by record(), short_record() or the telnet constants go out without text
    // escaping.
    s.out += bytes;
}

static void prompt(session &s)
{
    char buf[128];
    // Example: 50 hp, 30 mana and 80 mv give "<50hp 30m 80mv>" in green followed by a blank. It is
    // sent through say(), so it is escaped like other text.
    snprintf(buf, sizeof buf, "\r\n" C_GREEN "<%dhp %dm %dmv>" C_RESET " ", s.hp, s.mana, s.mv);
    say(s, buf);
}

// ---- [records] ----------------------------------------------------------------------------------

static std::string hp_payload(const session &s)
{
    char buf[96];
    // Six numbers in the order current and maximum for health, mana, then movement. group_payload
    // builds the same six for the player's own line.
    snprintf(buf, sizeof buf, "%d %d %d %d %d %d", s.hp, s.hp_max, s.mana, s.mana_max, s.mv, s.mv_max);
    return buf;
}

static std::string xpp_payload(const session &s)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%d %d %d", s.xp[0], s.xp[1], s.xp[2]);
    return buf;
}

static std::string group_payload(const session &s)
{
    char buf[96];
    snprintf(buf, sizeof buf, "%d %d %d %d %d %d", s.hp, s.hp_max, s.mana, s.mana_max, s.mv, s.mv_max);
    // The party state, the player's name and Brannoc's health are added by status_group_payload to
    // the player's six numbers.
    return status_group_payload(s.party, buf, s.name, s.brannoc_hp);
}

static std::string time_text(int minute)
{
    // The % 24 keeps a minute count of 1440 or more inside one day. Examples: 0 gives "12:00 am",
    // 540 gives "9:00 am", 780 gives "1:00 pm".
    int h = (minute / 60) % 24, m = minute % 60;
    int h12 = h % 12 == 0 ? 12 : h % 12;
    char buf[32];
    snprintf(buf, sizeof buf, "%d:%02d %s", h12, m, h < 12 ? "am" : "pm");
    return buf;
}

static std::string sky_payload(const session &s)
{
    const room &rm = world_rooms[s.room];
    // Rooms at height 0 or above count as outside, below ground as inside. The first two flags are
    // therefore always equal.
    bool outside = rm.z >= 0;
    // Every third two-hour block is overcast. Minute 600 gives 600 / 120 = 5, and 5 % 3 = 2, so
    // 10:00 to 11:59 is cloudy; 540 gives 4 % 3 = 1, so clear.
    bool overcast = (s.minute / 120) % 3 == 2;
    char buf[96];
    snprintf(buf, sizeof buf, "%c%c%c %d %d %s", outside ? '1' : '0', outside ? '1' : '0', overcast ? '1' : '0',
             rm.terrain, s.minute, time_text(s.minute).c_str());
    return buf;
}

static std::string icons_payload(const session &s)
{
    // Five flag characters. Only the first three are ever changed, the last two stay '0'.
    std::string f = "00000";
    f[0] = s.wielding ? '0' : '1';
    f[1] = s.asleep ? '1' : '0';
    f[2] = s.spell ? '1' : '0';
    return f;
}

static void send_sound(session &s, const char *name)
{
    put(s, record("sound", name));
}

static void send_enemy(session &s)
{
    // The enemy's health percent, then its name, e.g. "100 a sewer rat" when a fight starts.
    put(s, record("enemyhp", std::to_string(s.rat_hp) + " a sewer rat"));
}

// ---- [room] -------------------------------------------------------------------------------------

static void describe_room(session &s)
{
    const room &rm = world_rooms[s.room];
    say(s, "\r\n" C_CYAN + std::string(rm.name) + C_RESET "\r\n");
    say(s, std::string(rm.description) + "\r\n");
    std::string exits;
    // Lists the directions in enum order that have an exit, separated by blanks. With no exit it
    // prints "none".
    for (int d = 0; d < DIR_COUNT; d++) {
        if (room_exit(s.room, (direction)d) >= 0) {
            exits += exits.empty() ? "" : " ";
            exits += direction_name((direction)d);
        }
    }
    say(s, C_GREEN "[Exits: " + (exits.empty() ? std::string("none") : exits) + "]" C_RESET "\r\n");
    // The rat is shown only in its room and only while alive. It reappears after respawn through
    // timers().
    if (s.room == world_rat_room && s.rat_alive)
        say(s, C_RED "A sewer rat" C_RESET " is here, gnawing on a bone.\r\n");
    if (s.room == world_start_room)
        say(s, C_YELLOW "Brannoc" C_RESET " the guard leans on his spear.\r\n");
}

static void send_room_records(session &s, char letter, char mode = 0)
{
    // The map, the exit directions and the area name are always sent together. Walking, recall and
    // login each call this before describing the room.
    put(s, record("map", map_payload(s.room, letter, mode)));
    put(s, record("dirs", dirs_payload(s.room, true)));
    put(s, record("areaname", area_name(world_rooms[s.room].z)));
}

static void walk(session &s, direction d)
{
    // A fight or sleep blocks movement before the exit is even checked, so no walkfail record is
    // sent in those cases.
    if (s.fighting) {
        say(s, "\r\nYou are fighting! Try to " C_YELLOW "flee" C_RESET " first.\r\n");
        return;
    }
    if (s.asleep) {
        say(s, "\r\nIn your dreams, or what?\r\n");
        return;
    }
    int to = room_exit(s.room, d);
    if (to < 0) {
        say(s, "\r\nAlas, you cannot go that way.\r\n");
        // Only directions ordered before DIR_UP get a walkfail record, carrying the direction's
        // enum number.
        if (d < DIR_UP)
            put(s, record("walkfail", std::to_string((int)d)));
        return;
    }
    // The height decides both the area name and the indoor flag of skystate, so a change of height
    // also resends the sky.
    bool area_changed = world_rooms[to].z != world_rooms[s.room].z;
    // Climbing the watchtower zooms the map in, coming down zooms it out.
    char mode = world_rooms[to].z > 0 && world_rooms[s.room].z == 0 ? 'A'
                : world_rooms[s.room].z > 0 && world_rooms[to].z == 0 ? 'B' : 0;
    s.room = to;
    // Each step costs one movement point, but mv never drops below 1. At 1 the player can still
    // walk for free.
    if (s.mv > 1)
        s.mv -= 1;
    // The scroll letter comes from the direction taken. The mode is 'A' for ground to watchtower,
    // 'B' for watchtower to ground, and 0 otherwise, including moves below ground.
    send_room_records(s, scroll_letter(d), mode);
    put(s, record("hp", hp_payload(s)));
    if (area_changed)
        put(s, record("skystate", sky_payload(s)));
    describe_room(s);
}

static void scan(session &s)
{
    say(s, "\r\nYou scan your surroundings.\r\n");
    for (int d = 0; d < DIR_COUNT; d++) {
        int to = room_exit(s.room, (direction)d);
        if (to >= 0) {
            char buf[160];
            // The direction name is padded to five columns, so room names line up under each
            // other.
            snprintf(buf, sizeof buf, "  %-5s - %s%s\r\n", direction_name((direction)d), world_rooms[to].name,
                     to == world_rat_room && s.rat_alive ? " (a sewer rat)" : "");
            say(s, buf);
        }
    }
}

// ---- [combat] -----------------------------------------------------------------------------------

static void start_fight(session &s, const std::string &target)
{
    if (target.empty()) {
        say(s, "\r\nKill whom?\r\n");
        return;
    }
    // Either word of "sewer rat" selects the rat. Only the first word after kill reaches here.
    if (target != "rat" && target != "sewer") {
        say(s, "\r\nThey aren't here.\r\n");
        return;
    }
    if (s.room != world_rat_room || !s.rat_alive) {
        say(s, "\r\nThey aren't here.\r\n");
        return;
    }
    if (s.fighting) {
        say(s, "\r\nYou are doing the best you can!\r\n");
        return;
    }
    s.fighting = true;
    // The first round comes one round_ms after the attack, not at once. timers() calls
    // combat_round when that time passes.
    s.next_round = now_ms() + s.opt->round_ms;
    say(s, "\r\nYou attack " C_RED "the sewer rat" C_RESET "!\r\n");
    put(s, short_record("combat"));
    send_enemy(s);
}

static void end_fight(session &s)
{
    s.fighting = false;
    put(s, short_record("ncombat"));
}

static void combat_round(session &s)
{
    // below(21) gives 0 to 20, so each hit deals 20 to 40. Starting from 100, the rat dies in 3 to
    // 5 rounds. The player takes 2 to 6 per round.
    int dealt = 20 + (int)s.random.below(21);
    int taken = 2 + (int)s.random.below(5);
    s.rat_hp -= dealt;
    if (s.rat_hp < 0)
        s.rat_hp = 0;
    say(s, "\r\nYou " C_WHITE "slash" C_RESET " the sewer rat.\r\n");
    send_sound(s, "combat/hit1");
    if (s.rat_hp == 0) {
        s.rat_alive = false;
        s.rat_respawn = now_ms() + 30000;
        say(s, C_RED "The sewer rat is dead!" C_RESET " You gain 25 experience.\r\n");
        send_sound(s, "combat/death");
        end_fight(s);
        // A kill adds 250 tenths, i.e. 25.0%, so a player who starts at 120 reaches the 1000 cap
        // after four kills.
        s.xp[0] += 250;
        if (s.xp[0] > 1000)
            s.xp[0] = 1000;
        // Reset at death so the next rat that spawns starts at full health.
        s.rat_hp = 100;
        put(s, record("xpp", xpp_payload(s)));
        return;
    }
    send_enemy(s);
    s.hp -= taken;
    // Health is floored at 1, so the rat can never kill the player.
    if (s.hp < 1)
        s.hp = 1;
    say(s, "The sewer rat " C_RED "bites" C_RESET " you!\r\n");
    put(s, record("event", "colorflash 600000 000000 12"));
    put(s, record("hp", hp_payload(s)));
    put(s, record("group", group_payload(s)));
    // The next round is scheduled only after a round the rat survives. After a kill, end_fight has
    // already cleared fighting.
    s.next_round = now_ms() + s.opt->round_ms;
}

// ---- [commands] ---------------------------------------------------------------------------------

static std::string first_word(const std::string &line, std::string &rest)
{
    // Skips leading blanks, takes one word, and skips the blanks after it into rest. Example: "
    // Kill  rat now" returns "kill" and sets rest to "rat now". Only the word is lowercased, not
    // rest.
    size_t i = 0;
    while (i < line.size() && isspace((unsigned char)line[i]))
        i++;
    size_t j = i;
    while (j < line.size() && !isspace((unsigned char)line[j]))
        j++;
    size_t k = j;
    while (k < line.size() && isspace((unsigned char)line[k]))
        k++;
    rest = line.substr(k);
    std::string w = line.substr(i, j - i);
    for (char &ch : w)
        ch = (char)tolower((unsigned char)ch);
    return w;
}

static void send_hints(session &s)
{
    // The b records hold a label and a command separated by a line feed. The bf records hold only
    // the labels of the eight function keys, in the same order as fkey_commands.
    put(s, record("b1", "Look\nlook"));
    put(s, record("b2", "Kill the rat\nkill rat"));
    put(s, record("b3", "Inventory\ninventory"));
    put(s, record("b4", "Who is on\nwho"));
    put(s, record("b5", "Score\nscore"));
    put(s, record("bf1", "Look"));
    put(s, record("bf2", "Kill rat"));
    put(s, record("bf3", "Inven- tory"));
    put(s, record("bf4", "Who"));
    put(s, record("bf5", "Score"));
    put(s, record("bf6", "Group"));
    put(s, record("bf7", "Time"));
    put(s, record("bf8", "Scan"));
}

static void show_inventory(session &s)
{
    // The whole listing goes to the "Inventory" popup window, replacing what it showed.
    put(s, record("divert", "Inventory"));
    say(s, C_YELLOW "You are carrying:" C_RESET "\r\n");
    say(s, "  a short sword" + std::string(s.wielding ? " (wielded)" : "") + "\r\n");
    say(s, "  a loaf of bread\r\n  a brass lantern\r\n");
    put(s, short_record("undivert"));
    say(s, "\r\nYou check your pack.\r\n");
}

static void show_who(session &s)
{
    // Appended to the "Who" popup window, keeping earlier listings.
    put(s, record("append", "Who"));
    say(s, C_WHITE "Players in Morvane:" C_RESET "\r\n  " + s.name +
               "\r\n  Brannoc the guard\r\n");
    put(s, short_record("unappend"));
    say(s, "\r\nYou see who is about.\r\n");
}

// Text between chdiv and chudiv is the channel's output: the player's line and a fixed reply from
// Brannoc.
static void channel_talk(session &s, const std::string &channel, const std::string &text)
{
    if (text.empty()) {
        say(s, "\r\n" + channel + " what?\r\n");
        return;
    }
    put(s, record("chdiv", channel));
    say(s, C_MAGENTA "[" + channel + "] " + s.name + ": " + text + C_RESET "\r\n");
    say(s, C_MAGENTA "[" + channel + "] Brannoc: Well met, " + s.name + "." C_RESET "\r\n");
    put(s, short_record("chudiv"));
}

static void window_state(session &s, const std::string &rest)
{
    std::string name;
    std::string verb = first_word(rest, name);
    // rest is "open name" or "close name". The name is everything after the verb, so it may
    // contain blanks. Opening a name already listed, or closing one not listed, changes nothing.
    std::string key = "|" + name + "|";
    size_t at = s.open_windows.find(key);
    if (verb == "open" && at == std::string::npos)
        s.open_windows += key;
    else if (verb == "close" && at != std::string::npos)
        s.open_windows.erase(at, key.size() - 1);
}

static void score(session &s)
{
    char buf[256];
    snprintf(buf, sizeof buf,
             "\r\n" C_WHITE "%s" C_RESET ", a wanderer of Thornwick.\r\n"
             "Health %d/%d, mana %d/%d, movement %d/%d. Experience %d.%d%%.\r\n",
             s.name.c_str(), s.hp, s.hp_max, s.mana, s.mana_max, s.mv, s.mv_max, s.xp[0] / 10, s.xp[0] % 10);
    say(s, buf);
}

// Checks a client status report (the text after "qxlstatus "): twenty digits, on/off except the
// group display (0-2), the layout (0-2) and the font colours (0-3 or 9), then three numbers each
// printed as " %2d". 1 well formed, 0 with why.
static int check_client_status(const std::string &text, std::string &why)
{
    if (text.size() < 20) {
        why = "fewer than 20 digits";
        return 0;
    }
    for (int i = 0; i < 20; i++) {
        char d = text[i];
        bool ok;
        // Positions are counted from 0, so indexes 11 and 12 are the 12th and 13th digits, which
        // allow 0 to 2. Index 18, the 19th digit, allows 0 to 3 or 9.
        if (i == 11 || i == 12)
            ok = d >= '0' && d <= '2';
        else if (i == 18)
            ok = (d >= '0' && d <= '3') || d == '9';
        else
            ok = d == '0' || d == '1';
        if (!ok) {
            // The reason reports the digit's position counting from 1, matching how the report is
            // described.
            why = "digit " + std::to_string(i + 1) + " is '" + std::string(1, d) + "'";
            return 0;
        }
    }
    size_t pos = 20;
    for (int f = 0; f < 3; f++) {
        // " %2d": one blank, then at least two characters: blanks, an optional sign, digits.
        if (pos >= text.size() || text[pos] != ' ') {
            why = "number " + std::to_string(f + 1) + " does not start with a blank";
            return 0;
        }
        // The width counts from after the one required blank, covering padding blanks, sign and
        // digits. "  5" and " -3" pass. " 5" fails, since only one character follows the blank. "
        // - 3" fails, since a digit must follow the sign.
        size_t start = ++pos;
        while (pos < text.size() && text[pos] == ' ')
            pos++;
        if (pos < text.size() && text[pos] == '-')
            pos++;
        size_t digits = pos;
        while (pos < text.size() && isdigit((unsigned char)text[pos]))
            pos++;
        if (pos == digits || pos - start < 2) {
            why = "number " + std::to_string(f + 1) + " is not a number of width 2 or more";
            return 0;
        }
    }
    // Nothing, not even a trailing blank, may follow the third number.
    if (pos != text.size()) {
        why = "text after the three numbers";
        return 0;
    }
    return 1;
}

// The function keys send "f01".."f08"; the world binds them to these commands.
static const char *const fkey_commands[8] = {"look", "kill rat", "inventory", "who",
                                             "score", "group", "time", "scan"};

// Declared before its definition because the function-key branch calls handle_command again.
static void handle_command(session &s, const std::string &line, int depth);

static void handle_command(session &s, const std::string &line, int depth)
{
    std::string rest;
    std::string w = first_word(line, rest);
    // A word that is not a direction gives DIR_COUNT, which sends the line on through the named
    // commands.
    direction d = parse_direction(w);
    status_reply status;
    if (w.empty()) {
        // an empty line only asks for a new prompt
    } else if (d != DIR_COUNT) {
        walk(s, d);
    } else if (w == "qxping") {
        put(s, record("event", "qxpong"));
        // Each branch that returns early skips prompt(). The status reports, window reports,
        // f-keys and quit do this.
        return;  // no prompt: the ping is the client's own business
    } else if (w == "qxlstatus") {
        // The report is checked and the verdict printed; the player sees nothing of it.
        std::string text = line.substr(line.find_first_not_of(" \t") + 9);
        if (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        std::string why;
        if (check_client_status(text, why)) {
            s.last_status = text;
            out_line("game " + std::to_string(s.id) + " qxlstatus ok");
        } else {
            out_line("game " + std::to_string(s.id) + " qxlstatus malformed: " + why);
        }
        return;
    } else if (w == "qxlwindow") {
        std::string name;
        std::string verb = first_word(rest, name);
        if ((verb == "open" || verb == "close") && !name.empty()) {
            // The verb and name are parsed here to validate and log them. window_state parses rest
            // again itself.
            window_state(s, rest);
            out_line("game " + std::to_string(s.id) + " qxlwindow " + verb + " " + escape_bytes(name));
        } else {
            out_line("game " + std::to_string(s.id) + " qxlwindow malformed");
        }
        return;
    } else if (w == "look" || w == "l") {
        describe_room(s);
    } else if (w == "scan") {
        scan(s);
    } else if (w == "kill" || w == "k") {
        std::string more;
        start_fight(s, first_word(rest, more));
    } else if (w == "flee") {
        if (s.fighting) {
            end_fight(s);
            say(s, "\r\nYou flee from the sewer rat.\r\n");
        } else {
            say(s, "\r\nYou aren't fighting anyone.\r\n");
        }
    } else if (w == "score") {
        score(s);
    } else if (w == "group") {
        say(s, "\r\nYour group: " + s.name + " and Brannoc.\r\n");
        put(s, record("group", group_payload(s)));
    } else if (w == "time") {
        say(s, "\r\nIt is " + time_text(s.minute) + ".\r\n");
        put(s, record("skystate", sky_payload(s)));
    } else if (w == "inventory" || w == "i") {
        show_inventory(s);
    } else if (w == "who") {
        show_who(s);
    } else if (w == "say") {
        say(s, "\r\nYou say '" + rest + "'\r\n");
    } else if (w == "gossip" || w == "chat") {
        channel_talk(s, "gossip", rest);
    } else if (w == "ooc") {
        channel_talk(s, "ooc", rest);
    } else if (w == "quests" || w == "journal" || w == "bestiary") {
        put(s, popup_page(w == "quests" ? "Quests" : w == "journal" ? "Journal" : "Bestiary", s.name));
        say(s, "\r\nYou leaf through your notes.\r\n");
    } else if (w == "wield" || w == "remove") {
        s.wielding = w == "wield";
        say(s, s.wielding ? "\r\nYou wield a short sword.\r\n" : "\r\nYou stop using the short sword.\r\n");
        put(s, record("icons", icons_payload(s)));
    } else if (w == "sleep" || w == "wake") {
        s.asleep = w == "sleep";
        say(s, s.asleep ? "\r\nYou go to sleep.\r\n" : "\r\nYou awaken and stand up.\r\n");
        put(s, record("icons", icons_payload(s)));
        put(s, record("dirs", dirs_payload(s.room, !s.asleep)));
    } else if (w == "cast") {
        s.spell = !s.spell;
        say(s, s.spell ? "\r\nYour hands burst into flame!\r\n" : "\r\nThe flames on your hands die down.\r\n");
        put(s, record("icons", icons_payload(s)));
    } else if (w == "sound") {
        std::string more;
        std::string name = first_word(rest, more);
        say(s, "\r\nYou hear a sound.\r\n");
        send_sound(s, name.empty() ? "ui/chime" : name.c_str());
    } else if (w == "flash") {
        std::string more;
        std::string section = first_word(rest, more);
        put(s, record("config", (section.empty() ? std::string("main_window") : section) + " flash"));
    } else if (w == "config") {
        put(s, record("config", rest));
    } else if (w == "panels") {
        say(s, "\r\nEvery panel wakes up and blinks at you.\r\n");
        // Each string from config_tour_records is wrapped as its own config record, in the order
        // returned.
        for (const std::string &data : config_tour_records()) put(s, record("config", data));
    } else if (w == "colorflash") {
        put(s, record("event", "colorflash 000000 203060 8 000000 8"));
    } else if (w == "hints") {
        send_hints(s);
    } else if (w == "bclear") {
        put(s, short_record("bclear"));
    } else if (w == "fclear") {
        put(s, fkey_clear_records());
    } else if (w == "debughint") {
        put(s, debug_hint_record());
    } else if (w == "recall") {
        if (s.fighting)
            end_fight(s);
        s.room = world_start_room;
        say(s, "\r\nYou pray, and the world shimmers.\r\n");
        send_room_records(s, '@');
        describe_room(s);
    } else if (w == "version") {
        say(s, "\r\nMorvane server: morvane-sim, the local stand-in.\r\n");
    } else if (w == "help" || w == "commands") {
        say(s, help_text);
    } else if (w.size() == 3 && w[0] == 'f' && w[1] == '0' && w[2] >= '1' && w[2] <= '8' && depth == 0) {
        handle_command(s, fkey_commands[w[2] - '1'], depth + 1);
        return;
    } else if (w == "quit") {
        // Only the exact rest "-check" asks without leaving. Any other text after quit quits.
        if (rest == "-check") {
            say(s, "\r\nYou may quit safely here.\r\n");
        } else {
            if (s.fighting)
                end_fight(s);
            say(s, "\r\n" C_YELLOW "Farewell, " + s.name + ". Come back soon!" C_RESET "\r\n");
            put(s, record("event", "logoff"));
            s.quit = true;
            return;
        }
    } else if (status_command(w, rest, s.party, s.minute, hp_payload(s), s.name, s.brannoc_hp, status)) {
        for (const auto &r : status.records) put(s, record(r.first, r.second));
        if (status.send_sky) put(s, record("skystate", sky_payload(s)));
        say(s, status.text);
    } else if (line.size() == 1 && (line[0] == 0x03 || line[0] == 0x1a)) {
        say(s, "\r\nBreak received.\r\n");
    } else {
        say(s, "\r\nHuh?\r\n");
    }
    prompt(s);
}

// ---- [session] ----------------------------------------------------------------------------------

static bool valid_name(const std::string &name)
{
    // Two to sixteen letters with no digits or blanks. The word is already lowercased and is
    // capitalised after the check, e.g. "BOB" becomes "Bob".
    if (name.size() < 2 || name.size() > 16)
        return false;
    for (char ch : name)
        if (!isalpha((unsigned char)ch))
            return false;
    return true;
}

static void enter_game(session &s)
{
    s.stage = STAGE_PLAYING;
    put(s, record("login", s.name));
    // A client that still carries its made-up default identity gets one from the server, and (as a
    // newcomer) has its hint buttons shown and flashed below.
    bool newcomer = s.client_uuid.empty() || s.client_uuid.compare(0, 4, "DFLT") == 0;
    if (newcomer) {
        unsigned char raw[16];
        // Sixteen random bytes give 32 lowercase hex characters. If RAND_bytes fails, no uuid
        // record is sent and login goes on.
        if (RAND_bytes(raw, sizeof raw) == 1) {
            static const char hex[] = "0123456789abcdef";
            std::string u;
            for (unsigned char b : raw) {
                u += hex[b >> 4];
                u += hex[b & 15];
            }
            put(s, record("uuid", u));
        }
    }
    say(s, "\r\n" C_WHITE "Welcome to Morvane, " + s.name + "!" C_RESET "\r\n");
    put(s, record("skystate", sky_payload(s)));
    put(s, record("icons", icons_payload(s)));
    put(s, record("hp", hp_payload(s)));
    put(s, record("xpp", xpp_payload(s)));
    // An empty enemyhp clears any enemy the client still shows from before.
    put(s, record("enemyhp", ""));
    put(s, record("group", group_payload(s)));
    send_hints(s);
    put(s, record("window_create", "Inventory\nYour pack\n40 12\ninventory\n"));
    put(s, record("window_create", "Who\nWho is on\n36 10\nwho\nnowrap\n"));
    put(s, extra_popup_records());
    if (newcomer)
        put(s, record("config", "hint_buttons flash"));
    send_sound(s, "ambient/bell");
    send_room_records(s, '@');
    describe_room(s);
    say(s, "\r\nType " C_YELLOW "help" C_RESET " for a list of commands.\r\n");
    prompt(s);
    // Set last, so the first sky tick comes one full period after login and not at once.
    s.next_sky = now_ms() + (int64_t)s.opt->sky_period_s * 1000;
}

static void answer_line(session &s, const std::string &line)
{
    // Password lines are never printed, only a placeholder. Every other line is logged escaped,
    // before it is handled.
    if (s.stage == STAGE_PASSWORD)
        out_line("game " + std::to_string(s.id) + " recv <hidden>");
    else
        out_line("game " + std::to_string(s.id) + " recv " + escape_bytes(line));

    // The client's identification line is taken only before play starts and gets no answer. In
    // play it would be handled as an unknown command.
    if (line.compare(0, 9, "_Quillet ") == 0 && s.stage != STAGE_PLAYING) {
        std::string rest;
        first_word(line, rest);
        std::string more;
        size_t sp = rest.find(' ');
        // The uuid is the second word, up to the next blank. With no blank, substr takes the rest
        // of the line.
        s.client_uuid = rest.substr(0, sp);
        (void)more;
        return;
    }
    switch (s.stage) {
    case STAGE_NAME: {
        std::string rest;
        std::string w = first_word(line, rest);
        if (w == "quit") {
            say(s, "\r\nFarewell.\r\n");
            s.quit = true;
            return;
        }
        if (!valid_name(w)) {
            say(s, "\r\nNames are 2 to 16 letters.\r\nBy what name are you known? ");
            return;
        }
        s.name = w;
        // The name passed valid_name, so it is at least two characters and index 0 exists.
        s.name[0] = (char)toupper((unsigned char)s.name[0]);
        say(s, "Password: ");
        // Turns off the client's echo for the password. The password stage turns it back on before
        // checking, on success and on failure alike.
        put(s, IAC_DONT_ECHO);
        s.stage = STAGE_PASSWORD;
        return;
    }
    case STAGE_PASSWORD: {
        put(s, IAC_DO_ECHO);
        say(s, "\r\n");
        bool ok = !line.empty();
        // An empty line always fails. With no configured password any non-empty line passes.
        // Otherwise the lengths must match before the constant-time compare, since CRYPTO_memcmp
        // needs equal sizes.
        if (ok && !s.opt->password.empty())
            ok = line.size() == s.opt->password.size() &&
                 CRYPTO_memcmp(line.data(), s.opt->password.data(), line.size()) == 0;
        if (!ok) {
            // The third wrong password ends the session. Before that the prompt is repeated with
            // echo off again.
            if (++s.password_tries >= 3) {
                say(s, "Wrong password. Goodbye.\r\n");
                s.quit = true;
                return;
            }
            say(s, "Wrong password.\r\nPassword: ");
            put(s, IAC_DONT_ECHO);
            return;
        }
        out_line("game " + std::to_string(s.id) + " login " + s.name);
        enter_game(s);
        return;
    }
    case STAGE_PLAYING:
        handle_command(s, line, 0);
        return;
    }
}

// Every answer that shows text begins on a new line (see lead_with_line_feed).
static void handle_line(session &s, const std::string &line)
{
    // Records where this answer's bytes begin in out, so only the new output is passed to
    // lead_with_line_feed.
    size_t start = s.out.size();
    answer_line(s, line);
    lead_with_line_feed(s.out, start);
}

static void timers(session &s)
{
    int64_t now = now_ms();
    // Nothing ticks during login: no fights, respawns or sky.
    if (s.stage != STAGE_PLAYING)
        return;
    // At most one combat round per call, each followed by a fresh prompt.
    if (s.fighting && now >= s.next_round) {
        combat_round(s);
        prompt(s);
    }
    if (!s.rat_alive && now >= s.rat_respawn) {
        s.rat_alive = true;
        if (s.room == world_rat_room)
            say(s, "\r\nA sewer rat crawls out of the grate.\r\n");
    }
    if (now >= s.next_sky) {
        // Each tick adds ten game minutes and wraps at midnight: 1430 becomes 0. Brannoc heals 1
        // up to 60 and the player 1 up to hp_max.
        s.minute = (s.minute + 10) % 1440;
        s.next_sky = now + (int64_t)s.opt->sky_period_s * 1000;
        s.brannoc_hp = s.brannoc_hp < 60 ? s.brannoc_hp + 1 : 60;
        if (s.hp < s.hp_max)
            s.hp++;
        put(s, record("skystate", sky_payload(s)));
        put(s, record("hp", hp_payload(s)));
        put(s, record("group", group_payload(s)));
    }
}

void world_session(conn &c, int id, const world_options &opt)
{
    session s;
    s.c = &c;
    s.id = id;
    s.opt = &opt;
    // The seed is fixed per session id, so a given session's combat rolls repeat exactly from run
    // to run.
    s.random = rng(0x5eed0000u + (uint64_t)id);
    say(s, banner);
    say(s, "By what name are you known? ");
    int64_t last_input = now_ms();
    const char *why = "quit";
    while (!s.quit) {
        if (!s.out.empty()) {
            // Pending output is sent before any other check, so a reply always goes out before the
            // session waits again.
            if (!conn_send(c, s.out, 10000)) {
                why = "send failed or timed out";
                break;
            }
            s.out.clear();
        }
        if (stop_requested()) {
            why = "sim stopping";
            break;
        }
        int64_t now = now_ms();
        // Only a complete line resets last_input, so partial input alone does not keep the session
        // alive.
        if (now - last_input > (int64_t)opt.idle_timeout_s * 1000) {
            say(s, "\r\nIdle too long. Goodbye.\r\n");
            // The goodbye is sent once with a two-second limit, and its result is ignored because
            // the session ends either way.
            conn_send(c, s.out, 2000);
            why = "idle";
            break;
        }
        int wait = 500;
        if (s.fighting && s.next_round - now < wait)
            wait = (int)(s.next_round - now);
        if (wait < 0)
            wait = 0;
        std::string line;
        // A negative result ends the session. Only 1 counts as a line, and any other result lets
        // the timers run.
        int r = conn_read_line(c, line, wait);
        if (r < 0) {
            why = "peer closed";
            break;
        }
        if (r == 1) {
            last_input = now_ms();
            handle_line(s, line);
        }
        timers(s);
    }
    // Output from the quit command, such as the farewell and logoff record, is still sent, with a
    // five-second limit.
    if (s.quit && !s.out.empty())
        conn_send(c, s.out, 5000);
    if (s.quit) {
        // A client's logoff sends several lines at once; like a server draining its input before the
        // close, the lines already on their way are still read and printed, though no longer acted on.
        int64_t until = now_ms() + 200;
        std::string line;
        while (now_ms() < until && conn_read_line(c, line, 50) == 1)
            out_line("game " + std::to_string(id) + " recv " + escape_bytes(line) + " (after quit)");
    }
    // Every exit path, including errors, logs one closed line with its reason before the
    // connection is closed.
    out_line("game " + std::to_string(id) + " closed (" + why + ")");
    conn_close(c);
}

}  // namespace sim
