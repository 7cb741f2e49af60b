// automap_busy_map.h - a "map" record that exercises every drawing pass, for tests that compare pictures
// drawn two ways: most rooms known (some left out), all terrains, markers of every kind, walls, green and
// red doors on passages and diagonals, open diagonals, and seeds from bytes above 127. salt varies it.
#pragma once

#include <string>

namespace qtest {

inline std::string busy_map_record(char letter, int salt = 0)
{
    std::string out(1, letter);
    const char passages[] = {'@', '@', 'D', 'B', 'C', '@'};
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 11; x++) out += passages[(x * 3 + y * 5 + salt) % 6];
        out += '\n';
    }
    for (int y = 0; y < 11; y++) {
        for (int x = 0; x < 12; x++) out += passages[(x * 5 + y * 3 + salt) % 6];
        out += '\n';
    }
    const char diagonals[] = {'@', 'D', 'B', 'C', 'D'};
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < 12; y++) {
            for (int x = 0; x < 12; x++) out += diagonals[(x + y * 2 + s + salt) % 5];
            out += '\n';
        }
    const int markers[] = {2, 2, 4, 0, 1, 8, 16, 24, 6, 3, 5};
    for (int y = 0; y < 11; y++) {
        for (int x = 0; x < 11; x++) {
            int room = y * 11 + x;
            if ((room + salt) % 13 == 5) {
                out += "@@@@";
                continue;
            }
            out += (char)(64 + (room + salt) % 35);
            out += (char)(64 + markers[(room + salt) % 11]);
            out += (char)(64 + 1 + (room * 7 + salt) % 190);
            out += '@';
        }
        out += '\n';
    }
    return out;
}

}  // namespace qtest
