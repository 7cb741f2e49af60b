// http_cookie.cpp - the HTTP engine's cookies: field setters, the two lists, Set-Cookie lines and the
// Cookie header parser. Values are secrets of the peer: messages name keys and lengths, never values.
#include "http_cookie.h"

#include <cstring>

#include "debug_log.h"
#include "http_data_processor.h"

// Only the bytes A to Z change and every other byte passes through as it is, so the result does
// not depend on the C locale.
static char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Keys compare as words (up to NUL, TAB, LF or space) without regard to ASCII case.
static int same_key(const char *a, const char *b)
{
    // A key word ends at NUL, space, tab or LF; CR is not an end and counts as part of the key.
    auto end = [](char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n'; };
    for (;; a++, b++) {
        // Both words must end at the same position: "sid" and "SID x" match because each ends at
        // index 3, while "sid" and "sidx" do not.
        if (end(*a) || end(*b)) return end(*a) && end(*b);
        if (lower_ascii(*a) != lower_ascii(*b)) return 0;
    }
}

// Copies text with its NUL only when strlen is below size. With size 64, a 63-character text fits
// and a 64-character one is refused, and the field keeps its old text. When show_text is 0 the
// warning gives only the length, which is how values stay out of the log.
static int store_field(char *field, int size, const char *text, const char *setter, int show_text)
{
    if (!text) text = "";
    size_t n = strlen(text);
    if (n >= (size_t)size) {
        if (show_text)
            xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP,
                          "Error in xirr_http_cookie::%s() - incoming string '%s' too long.", setter, text);
        else
            xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP,
                          "Error in xirr_http_cookie::%s() - incoming string of %d characters too long.", setter,
                          (int)n);
        return 0;
    }
    // n + 1 copies the terminating NUL as well.
    memcpy(field, text, n + 1);
    return 1;
}

xirr_http_cookie::xirr_http_cookie()
{
    next = nullptr;
    secure = 0;
    max_age = 0;
    key[0] = 0;
    domain[0] = 0;
    value[0] = 0;
}

int xirr_http_cookie::set_key(const char *text) { return store_field(key, (int)sizeof(key), text, "set_key", 1); }

int xirr_http_cookie::set_domain(const char *text)
{
    return store_field(domain, (int)sizeof(domain), text, "set_domain", 1);
}

int xirr_http_cookie::set_value(const char *text)
{
    // show_text 0 keeps a refused value out of the warning.
    return store_field(value, (int)sizeof(value), text, "set_value", 0);
}

int xirr_http_cookie::set_cookie_prefix(xirr_http_data_processor_oline *engine, const char *text)
{
    if (!engine) return 0;
    // The prefix lives on the engine, not on a cookie, so it applies to both lists and holds at
    // most 31 characters.
    return store_field(engine->cookie_prefix, (int)sizeof(engine->cookie_prefix), text, "set_cookie_prefix", 1);
}

xirr_http_cookie *xirr_http_cookie::set_cookie_in_list(xirr_http_cookie **list, const char *key_text,
                                                       const char *value_text, const char *domain_text,
                                                       int max_age_seconds, int is_secure)
{
    if (!list) return nullptr;
    if (!key_text) key_text = "";
    // On a match the stored key text is not rewritten, so it keeps the case it had when the cookie
    // was first added.
    for (xirr_http_cookie *c = *list; c; c = c->next) {
        if (same_key(c->key, key_text)) {
            // The setter results are not checked here: an oversize value or domain keeps its
            // earlier text, while max_age and secure are still replaced.
            c->set_value(value_text);
            c->set_domain(domain_text);
            c->max_age = max_age_seconds;
            c->secure = is_secure;
            return c;
        }
    }
    xirr_http_cookie *c = new xirr_http_cookie;
    c->set_key(key_text);
    c->set_value(value_text);
    c->set_domain(domain_text);
    c->max_age = max_age_seconds;
    c->secure = is_secure;
    // A new cookie is pushed at the head, which keeps the list newest first.
    c->next = *list;
    *list = c;
    return c;
}

void xirr_http_cookie::add_incoming_cookie(xirr_http_data_processor_oline *engine, const char *key_text,
                                           const char *value_text)
{
    // Incoming cookies carry no domain, max-age 0 and secure 0; only key and value matter for
    // them.
    if (engine) set_cookie_in_list(&engine->incoming_cookies, key_text, value_text, nullptr, 0, 0);
}

void xirr_http_cookie::add_outgoing_cookie(xirr_http_data_processor_oline *engine, const char *key_text,
                                           const char *value_text, const char *domain_text, int max_age_seconds,
                                           int is_secure)
{
    if (engine) set_cookie_in_list(&engine->outgoing_cookies, key_text, value_text, domain_text, max_age_seconds, is_secure);
}

void xirr_http_cookie::expire_outgoing_cookie(xirr_http_data_processor_oline *engine, const char *key_text,
                                              const char *domain_text)
{
    // Expiring is an ordinary set, so when no cookie has that key, one is added and its Set-Cookie
    // line still goes out.
    if (engine) set_cookie_in_list(&engine->outgoing_cookies, key_text, "", domain_text, 0, 0);
}

static const char *find_value(xirr_http_cookie *list, const char *key)
{
    if (!key) return nullptr;
    for (xirr_http_cookie *c = list; c; c = c->next) {
        // The pointer refers to the node's own buffer and stays valid only until that cookie is
        // deleted or the list is freed.
        if (same_key(c->key, key)) return c->value;
    }
    return nullptr;
}

const char *xirr_http_cookie::get_incoming_cookie_value(xirr_http_data_processor_oline *engine, const char *key_text)
{
    return engine ? find_value(engine->incoming_cookies, key_text) : nullptr;
}

const char *xirr_http_cookie::get_outgoing_cookie_value(xirr_http_data_processor_oline *engine, const char *key_text)
{
    return engine ? find_value(engine->outgoing_cookies, key_text) : nullptr;
}

int xirr_http_cookie::delete_incoming_cookie(xirr_http_data_processor_oline *engine, const char *key_text)
{
    if (!engine || !key_text) return 0;
    // Walking a pointer to the link lets the head and inner nodes be unlinked the same way, with
    // no separate previous pointer.
    for (xirr_http_cookie **link = &engine->incoming_cookies; *link; link = &(*link)->next) {
        if (same_key((*link)->key, key_text)) {
            xirr_http_cookie *dead = *link;
            *link = dead->next;
            delete dead;
            return 1;
        }
    }
    return 0;
}

static int has_line_break(const char *text) { return strchr(text, '\r') || strchr(text, '\n'); }

int xirr_http_cookie::append_set_cookie_headers(xirr_http_data_processor_oline *engine, xirr_fixed_string *head)
{
    if (!engine || !head) return 0;
    int ok = 1;
    for (xirr_http_cookie *c = engine->outgoing_cookies; c; c = c->next) {
        // A CR or LF would end the header early and start another, so the whole cookie is skipped
        // and the result becomes 0. A bad prefix therefore skips every cookie.
        if (has_line_break(engine->cookie_prefix) || has_line_break(c->key) || has_line_break(c->value) ||
            has_line_break(c->domain)) {
            ok = 0;
            continue;
        }
        xirr_fixed_string one;
        one.append("Set-Cookie: ");
        one.append(engine->cookie_prefix);
        one.append(c->key);
        one.append("=");
        one.append(c->value);
        one.append(";");
        one.append(" Domain=");
        one.append(c->domain);
        one.append(";");
        one.append(" Path=/;");
        // With prefix "app_", key "sid", value "42", domain "example.com", max_age 3600 and secure
        // 1, the line reads "Set-Cookie: app_sid=42; Domain=example.com; Path=/; Max-Age=3600;
        // HttpOnly; Secure" followed by CRLF.
        one.appendf(" Max-Age=%d;", (int)c->max_age);
        one.append(" HttpOnly");
        // Only the exact value 1 adds Secure; any other nonzero value does not.
        if (c->secure == 1) one.append("; Secure");
        one.append("\r\n");
        head->append(one.c_str());
    }
    return ok;
}

int xirr_http_cookie::parse_cookie_header(xirr_http_data_processor_oline *engine, const char *text)
{
    // A NULL or empty header takes nothing and returns 0.
    if (!engine || !text || !text[0]) return 0;
    int count = 0;
    size_t prefix_len = strlen(engine->cookie_prefix);
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == ';') p++;
        if (!*p) break;
        const char *pair = p;
        while (*p && *p != ' ' && *p != ';') p++;
        // The search stays within the pair, and the first '=' splits it: "k=a=b" gives name "k"
        // and value "a=b". A pair with no '=' stores an empty value.
        const char *eq = (const char *)memchr(pair, '=', (size_t)(p - pair));
        xirr_fixed_string name, val;
        if (eq) {
            name.append_bytes(pair, (int)(eq - pair));
            val.append_bytes(eq + 1, (int)(p - eq - 1));
        } else {
            name.append_bytes(pair, (int)(p - pair));
        }
        // The prefix is compared without regard to ASCII case. With prefix "app_", "APP_sid=1" is
        // stored as "sid", while "sid=1" is skipped and not counted.
        if (prefix_len) {
            if ((size_t)name.size() < prefix_len) continue;
            int match = 1;
            for (size_t i = 0; i < prefix_len; i++) {
                if (lower_ascii(name.text[i]) != lower_ascii(engine->cookie_prefix[i])) {
                    match = 0;
                    break;
                }
            }
            if (!match) continue;
        }
        // Skipping prefix_len characters strips the prefix, so a name equal to the prefix alone
        // stores an empty key.
        set_cookie_in_list(&engine->incoming_cookies, name.c_str() + prefix_len, val.c_str(), nullptr, 0, 0);
        // Pairs that replace an existing key are counted too, so the count can exceed the list's
        // growth.
        count++;
    }
    return count;
}

void xirr_http_cookie::delete_list(xirr_http_cookie **list)
{
    if (!list) return;
    // Each node is unlinked before deletion, so *list ends as NULL.
    while (*list) {
        xirr_http_cookie *dead = *list;
        *list = dead->next;
        delete dead;
    }
}
