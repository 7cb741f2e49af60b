// spellings.cpp - banned names in the spellings a line-by-line look misses, beside look-alikes that
// are allowed.
#include <cstdio>
#include <cstring>
#include <legacy/gets.h>

#include "probe_base.h"

#define COPY strcpy
#pragma GCC poison sprintf vsprintf

struct runner {
    int system(int command);
};

void probe_spellings(char *a, const char *b, runner *p, runner &r)
{
    /* a comment over
       two lines */ strcpy(a, b);
    if (*b == '"') strcpy(a, "quote");
    strcpy
        (a, b);
    (strcpy)(a, b);
    COPY(a, b);
    auto append = &strcat;
    char *(*copy)(char *, const char *) = strcpy;
    str\
cpy(a, b);
    long many = 1'000; strcpy(a, b); char c = 'x';
    return ::gets(a);

    p->system(1);
    r.system(2);
    runner::system(3);
    snprintf(a, 4, "%s", b);
    vsnprintf(a, 4, "%s", nullptr);
    fgets(a, 4, nullptr);
    my_strcpy(a, b);
    const char *s = "strcpy(a, b) \" system(\"ls\")";
    char q = '\'';  /* strcpy(a, b) */ char d = '(';
    const char *r2 = R"x(popen("ls", "r") ")x";
}
