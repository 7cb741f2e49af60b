// record_payloads_fuzz.cpp - the tag table and the payloads the frame parses itself (login, dirs, hp,
// enemyhp, xpp, event, the button rows) over a foreign record name and data, as the framing hands them
// on: NUL-terminated, carriage returns removed, no semicolon.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "record_parsers.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(bytes, size);
    std::string name = in.ConsumeRandomLengthString(70);
    name = name.c_str();
    std::string data = fuzz_rest_as_text(in);
    data.erase(std::remove(data.begin(), data.end(), '\r'), data.end());
    data.erase(std::remove(data.begin(), data.end(), ';'), data.end());
    const char *d = data.c_str();

    int32_t number = -7;
    xirr_record_kind kind = xirr_record_kind_for_name(name.c_str(), &number);
    FUZZ_CHECK(kind >= XIRR_RECORD_LOGIN && kind <= XIRR_RECORD_UNKNOWN);
    if (kind == XIRR_RECORD_FKEY_BUTTON || kind == XIRR_RECORD_HINT_BUTTON) FUZZ_CHECK(number > 0);
    else FUZZ_CHECK(number == -7);

    xirr_fixed_string login;
    int has_login = xirr_parse_login_name(d, &login);
    FUZZ_CHECK(has_login == (d[0] != 0));
    FUZZ_CHECK(login.size() <= XIRR_FIXED_STRING_SIZE - 1 && !strchr(login.text, '\n'));
    FUZZ_CHECK(memcmp(login.text, d, (size_t)login.size()) == 0);

    xirr_dirs_record dirs;
    xirr_parse_dirs(d, &dirs);
    FUZZ_CHECK(dirs.buttons >= XIRR_DIRS_BAD && dirs.buttons <= XIRR_DIRS_ON);
    FUZZ_CHECK(dirs.exits >= 0 && dirs.exits <= 0x3FF);

    int32_t hp[6] = {0, 0, 0, 0, 0, 0};
    int words = xirr_parse_hp(d, hp);
    FUZZ_CHECK(words >= 0 && words <= 6);

    xirr_enemy_record enemy;
    int enemy_kind = xirr_parse_enemy_hp(d, &enemy);
    FUZZ_CHECK(enemy_kind >= XIRR_ENEMY_NONE && enemy_kind <= XIRR_ENEMY_WITH_NAME);
    FUZZ_CHECK(enemy.name.size() <= XIRR_FIXED_STRING_SIZE - 1);

    int32_t xp[8];
    int xp_words = xirr_parse_xpp(d, xp);
    FUZZ_CHECK(xp_words >= 0 && xp_words <= 8);
    for (int i = xp_words; i < 8; i++) FUZZ_CHECK(xp[i] == 0);

    const char *rest = nullptr;
    int event = xirr_parse_event(d, &rest);
    FUZZ_CHECK(event >= XIRR_EVENT_UNHANDLED && event <= XIRR_EVENT_LOGOFF);
    if (event == XIRR_EVENT_COLORFLASH) {
        // The rest is a tail of the data itself (or the empty text), never a copy that could outlive it.
        FUZZ_CHECK(rest && (rest[0] == 0 || (rest >= d && rest <= d + data.size())));
    } else {
        FUZZ_CHECK(rest == nullptr);
    }

    int32_t ms = -1;
    int64_t sent = (int64_t)xirr_record_number(d) * 1000, now = (int64_t)xirr_record_number(name.c_str()) * 1000;
    if (xirr_pong_ping_time(1, sent, now, &ms)) FUZZ_CHECK(ms >= 0 && ms <= XIRR_PING_MAX_MS);
    return 0;
}
