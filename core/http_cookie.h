// http_cookie.h - xirr_http_cookie, one cookie of the HTTP engine, and the engine's two cookie lists.
//
// incoming_cookies fill from the Cookie headers the engine receives; outgoing_cookies become Set-Cookie
// lines in the heads it sends. A cookie prefix on the engine namespaces one application's cookies:
// incoming ones must carry it and lose it when stored, outgoing ones get it in front. Keys compare as
// words without regard to ASCII case. Lists are singly linked, newest first, owned by the engine.
// Cookie values are never written to the log (their keys and lengths may be).
#pragma once

#include <cstdint>

#include "fixed_string.h"

class xirr_http_data_processor_oline;

struct xirr_http_cookie {
    xirr_http_cookie *next;  // next cookie of the same list
    int32_t secure;          // 1 adds "; Secure" to the Set-Cookie line
    int32_t max_age;         // seconds written as Max-Age
    char key[64];
    char domain[64];
    char value[256];

    xirr_http_cookie();

    // Each stores the text and returns 1, or returns 0 leaving the field as it was when the text does
    // not fit. NULL stores the empty text.
    int set_key(const char *text);
    int set_domain(const char *text);
    int set_value(const char *text);
    static int set_cookie_prefix(xirr_http_data_processor_oline *engine, const char *text);

    // Replaces value, domain, max-age and secure of the cookie with the same key, or puts a new one at
    // the front of *list. Returns the cookie changed or added (owned by the list).
    static xirr_http_cookie *set_cookie_in_list(xirr_http_cookie **list, const char *key, const char *value,
                                                const char *domain, int max_age, int secure);
    static void add_incoming_cookie(xirr_http_data_processor_oline *engine, const char *key, const char *value);
    static void add_outgoing_cookie(xirr_http_data_processor_oline *engine, const char *key, const char *value,
                                    const char *domain, int max_age, int secure);
    // Sets an empty value, max-age 0, so that the peer drops the cookie.
    static void expire_outgoing_cookie(xirr_http_data_processor_oline *engine, const char *key, const char *domain);
    // The value of the first cookie with that key (owned by the list), or NULL.
    static const char *get_incoming_cookie_value(xirr_http_data_processor_oline *engine, const char *key);
    static const char *get_outgoing_cookie_value(xirr_http_data_processor_oline *engine, const char *key);
    // Unlinks and deletes the first incoming cookie with that key; 1 when one was found.
    static int delete_incoming_cookie(xirr_http_data_processor_oline *engine, const char *key);
    // One Set-Cookie line per outgoing cookie, newest first, appended to head. 0 when a cookie field
    // holds CR or LF (nothing is appended for it then), 1 otherwise.
    static int append_set_cookie_headers(xirr_http_data_processor_oline *engine, xirr_fixed_string *head);
    // Stores the pairs of a Cookie header value in incoming_cookies; returns the number taken.
    static int parse_cookie_header(xirr_http_data_processor_oline *engine, const char *value);
    // Deletes a whole list and sets *list to NULL.
    static void delete_list(xirr_http_cookie **list);
};
