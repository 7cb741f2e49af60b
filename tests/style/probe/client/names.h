// names.h - names a client header declares outside a class: prefixed ones, old ones, a class's members
// and forward declarations, beside new names without the prefix.
#pragma once

#include <cstdint>

class wxFont;
struct xirr_named;
#define XIRR_NAMES_MAX 4
#define NAMES_MAX 4
#define LOCAL_ROW(x) x
typedef int32_t names_count;
typedef void (*names_hook)(int);
using names_alias = int;
enum names_kind {
    NAMES_ONE,
    XIRR_NAMES_TWO,
};
enum class xirr_names_scoped { plain };
struct names_record {
    int value;
    void names_member();
};
class xirr_names_class {
public:
    static int helper();
};
extern int names_global;
int names_function(int a,
                   int b);
inline int xirr_names_inline(int a)
{
    int local = a;
    return local;
}
int32_t default_font_size();
namespace xirr_names_space {
int names_inner();
}
extern "C" int names_c_function(void);
XIRR_NAMES_DECLARE(names_by_macro);
template <class T> struct names_template {
    T value;
};
const char *const names_table[] = {"a", "b"};
#undef LOCAL_ROW
