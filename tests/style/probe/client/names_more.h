// names_more.h - names declared behind decltype, alignas, an attribute or an anonymous struct, and the
// later declarators of one statement, beside prefixed names, members and parameters.
#pragma once

decltype(0) bad_decltype;
alignas(8) int bad_aligned;
__attribute__((unused)) static int bad_attributed;
struct {
    int inside;
} bad_anonymous;
static struct {
    int inside;
} bad_static_anonymous, xirr_second_anonymous;
extern int xirr_first_ok, bad_second;
extern int bad_first, xirr_second_ok;
typedef int xirr_a_t, *bad_b_t;
int xirr_init = xirr_probe_base_value(), bad_after_call;
int xirr_braced{1}, bad_braced{2};
struct alignas(16) bad_aligned_type {
    int a;
};
struct __attribute__((packed)) bad_packed_type {
    char c;
};
decltype(auto) bad_decltype_function();
extern int xirr_x1, xirr_x2;
struct xirr_pair {
    int a, b;
} xirr_pair_value;
void xirr_takes(int a, int b);
enum class xirr_mode { one, two };
int xirr_table[2] = {1, 2}, xirr_other[3];
int xirr_sum(int a = 1, int b = 2);
int bad_initialised = xirr_probe_base_value();
template <class T> constexpr T bad_variable_template = T(1);
auto [bad_bound, xirr_bound] = xirr_pair_value;
int (bad_parenthesised);
