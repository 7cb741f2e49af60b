#!/usr/bin/env bash
# check_style.sh - checks the rules of docs/STYLE.md that a script can check, over every C++ file of the
# tree (or the files named on the command line). Prints one line per finding, "file:line: rule: what",
# and ends 1 when there is any, 0 when there is none. The test command runs it first.
#
# The files: .cpp, .h, .hpp, .hh, .cc, .cxx, .inc and .ipp that git knows of or would add (files not yet
# added count; what .gitignore keeps out, such as the build folders, does not).
#
# The rules:
#   first-line   a file opens with "// <its own file name> - ..."
#   marker       a section marker is "// ---- [name] " padded with dashes to column 100 (a class's
#                members' markers are indented and padded to the same column); a line that looks like a
#                marker in another spelling ("// -- name --", "// ---- name ----", "// [name] ----",
#                "// === [name] ===") is a finding too
#   index        an index opens with "// Index:" and lists "//   [name]  text" lines, each naming a
#                marker of the same file ("[SECTION]" is not a name)
#   long-file    a file of 400 lines or more opens with an index (tests/ and bench/ are lists of cases
#                read top to bottom, and are not held to it)
#   banned-call  strcpy, strncpy, sprintf, vsprintf, strcat, gets, system, popen: the fixed-buffer
#                helpers and posix_spawnp say why (docs/STYLE.md)
#   level-guard  "if (... xirr_debug_level ...)" outside the debug log: XIRR_LOG checks the level
#                itself, so a guard is only for a log call whose argument costs work to prepare, and then
#                says so on a line of its condition: "// style: level guard (what it builds)"
#   layer        a library file includes only headers of its own layer and the layers below it:
#                core <- {audio, widgets} <- panels <- client, and audio <- client. tests, bench, fuzz,
#                tools and assets are outside the layers.
#
# The last three read the code, not the lines. The scan tells code from // and /* */ comments, string
# and character literals with their escapes and prefixes ('"' opens no string), raw strings
# R"delim(...)delim" over any number of lines (a "/*" inside one opens no comment), digit separators
# (1'000 opens no character literal) and line continuations (a backslash at a line's end joins the next
# line to it, so a name split so is still the name). Nothing inside a comment or literal is a finding;
# code after a comment's closing "*/" on the same line is read. Raw strings are read after the
# continuations are joined, which the compiler does not do; that differs only for a raw string whose
# closing )delim" is itself split by one.
#
# banned-call: a banned name is a finding wherever the code uses it as a name, not only where it is
# called: plainly, as std::name or ::name, with its "(" on the next line, in parentheses "(strcpy)(a, b)",
# in a macro's body ("#define COPY strcpy"), or taken as a pointer ("= strcpy;", "&strcpy"). So is a
# declaration of our own of that name (a variable, parameter, member, enumerator or macro called system):
# within its scope a plain "system(...)" would read as the C library's call, and telling a declaration
# from a use would take a parser. The tree declares none. Not findings: a member of something else
# (x.system(, p->system(, Other::popen(, Other<T>::popen(), the name inside a literal or a comment,
# longer names (snprintf, fgets, vsnprintf) and the text of #pragma, #error and #warning lines (so a
# "#pragma GCC poison strcpy" can forbid it to the compiler too).
#
# level-guard: the guard is "if" (or "if constexpr") whose parenthesised condition names
# xirr_debug_level anywhere in it; it is reported on the line of the "if".
#
# layer: an include names a library's header when it names a path under a library folder
# ("client/x.h" or <client/x.h>), or a file name that is one of the five folders' headers (always the
# whole tree's, whichever files are checked). For "name" that is all. <name> without a folder that is a
# C or POSIX standard header (<threads.h>, <time.h>) is never a finding, even where a folder of ours has
# a file of that name (core has a threads.h): where this layer may include that folder there is nothing
# to find, and where it may not, the folder is not on this library's include path
# (cmake/QuilletLibrary.cmake links the layers as they may include) and the compiler takes the system's
# header. Any other <name.h> that is also one of ours counts as ours, the same as "name.h", since every
# library folder on the path comes ahead of the system's folders; a header of ours that shares a name
# with another library's header is better renamed. <dir/name.h> under a folder that is not ours (wx/,
# sys/, openssl/) is never ours.
#
# tests/style/probe/ is left out of the run over the tree: it holds one violation of each rule on
# purpose, and tests/style/check_style_probe.sh runs this script over it and expects exactly those.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
# Tracked files and files not yet added. The script below keeps each once (a file with a merge conflict
# is listed once a stage) and only those that exist (one deleted but not yet committed has nothing to
# check).
tree_files() { git ls-files --cached --others --exclude-standard -- "$@"; }
named=0
if [ "$#" -gt 0 ]; then
  files=("$@")
  named=1
else
  mapfile -t files < <(tree_files '*.cpp' '*.h' '*.hpp' '*.hh' '*.cc' '*.cxx' '*.inc' '*.ipp' \
    ':!:tests/style/probe/')
fi
[ "${#files[@]}" -gt 0 ] || exit 0
# The libraries' headers, for the layer rule.
lib_kinds=()
for lib in core audio widgets panels client; do
  for k in '*.h' '*.hpp' '*.hh' '*.inc' '*.ipp'; do lib_kinds+=("$lib/$k"); done
done
headers=$(tree_files "${lib_kinds[@]}" | tr '\n' ' ')

# perl-base is on every Debian machine (the test command runs this before it installs anything); the
# script uses nothing beyond it.
exec perl - "$named" "$headers" "${files[@]}" <<'PERL'
use strict;
use warnings;

my ($named, $headers, @files) = @ARGV;
my %listed;
@files = grep { !$listed{$_}++ && -f $_ } @files unless $named;
my $banned = join '|', qw(strcpy strncpy sprintf vsprintf strcat gets system popen);
# Words that may stand before a global "::name" (so "return ::system(x)" is the global one).
my %not_a_scope = map { $_ => 1 } qw(return co_return co_yield case else do throw new delete and or not
    sizeof alignof decltype noexcept typeid typename);
# The C (up to C23) and POSIX headers named without a folder: <name> of these is the system's.
my %standard_header = map { $_ => 1 } qw(assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h
    iso646.h limits.h locale.h math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbit.h stdbool.h
    stdckdint.h stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h tgmath.h threads.h time.h uchar.h
    wchar.h wctype.h aio.h cpio.h dirent.h dlfcn.h fcntl.h fmtmsg.h fnmatch.h ftw.h glob.h grp.h iconv.h
    langinfo.h libgen.h monetary.h mqueue.h ndbm.h netdb.h nl_types.h poll.h pthread.h pwd.h regex.h
    sched.h search.h semaphore.h spawn.h strings.h stropts.h syslog.h tar.h termios.h trace.h ulimit.h
    unistd.h utime.h utmpx.h wordexp.h);
# Which layers each layer may include.
my %may_include = (
    core    => ' core ',
    audio   => ' core audio ',
    widgets => ' core widgets ',
    panels  => ' core widgets panels ',
    client  => ' core audio widgets panels client ',
);
my $banned_why = '(use the fixed-buffer helpers, or posix_spawnp without a shell)';

# The layer a path belongs to (its first folder), or "" outside the libraries.
sub layer_of {
    my ($path) = @_;
    return '' unless $path =~ m{^([^/]+)/};
    return exists $may_include{$1} ? $1 : '';
}

my %header_layer;
for my $h (grep { -f $_ } split ' ', $headers) {
    (my $base = $h) =~ s{.*/}{};
    $header_layer{$base} = layer_of($h);
}

# The layer an included name belongs to, or "" when it is not a library's header.
sub included_layer {
    my ($delim, $name) = @_;
    my $wanted = layer_of($name);
    return $wanted if $wanted ne '';
    return '' if $delim eq '<' && ($name =~ m{/} || $standard_header{$name});
    (my $base = $name) =~ s{.*/}{};
    return $header_layer{$base} // '';
}

# Whether a file of layer $layer may not include $name (spelled "name" or <name> as $delim says).
sub forbidden_include {
    my ($layer, $delim, $name) = @_;
    my $wanted = included_layer($delim, $name);
    return $wanted ne '' && index($may_include{$layer}, " $wanted ") < 0;
}

# Every include-like spelling in a text, code or not, as [delimiter, name].
sub includes_spelled {
    my ($text) = @_;
    my @found;
    while ($text =~ m{include(?:_next)?[ \t]*(?:<([^>\n]*)>|"([^"\n]*)")}g) {
        push @found, defined $1 ? ['<', $1] : ['"', $2];
    }
    return @found;
}

# The code rules. The scan blanks what is not code rather than walking tokens one by one: comments,
# string, character and raw string literals become "\x02" and then "\x01" for each further byte (line
# ends kept), so the code keeps every offset and the rules below are regular expressions over it, the
# per-byte work done by the regular expression engine: the whole tree's run stays under a second. (\b
# and \w are ASCII here: the text is read as bytes.)
my $BL = '[\s\x01\x02]';        # a blank: white space, or a comment or literal blanked out
my $LEAD = '[ \t\x01\x02]*';    # what may stand before a directive's "#" on its line
# What is not code. Names and numbers are passed over whole ((*SKIP) resumes after them), so a literal's
# prefix is seen only where a name would begin (u8"x" is a literal, menu"x" a name and a literal) and a
# digit separator (1'000) opens no character literal; runs of other code are passed over in one step.
my $not_code = qr{
      [^/"'A-Za-z_0-9.]++(*SKIP)(*FAIL)
    | //[^\n]*+
    | /\*.*?(?:\*/|\z)
    | (?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?(?:\)\1"|\z)
    | (?:u8|[uUL])?"(?:[^"\\\n]++|\\.)*+"?
    | (?:u8|[uUL])?'(?:[^'\\\n]++|\\.)*+'?
    | [A-Za-z_][A-Za-z0-9_]*+(*SKIP)(*FAIL)
    | \.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.]|'(?=[0-9A-Za-z_]))*+(*SKIP)(*FAIL)
}xs;

# The physical line (from 1) that offset $p of the joined text lies on.
sub line_of {
    my ($start, $p) = @_;
    my ($lo, $hi) = (0, $#$start);
    while ($lo < $hi) {
        my $mid = ($lo + $hi + 1) >> 1;
        if ($start->[$mid] <= $p) { $lo = $mid; } else { $hi = $mid - 1; }
    }
    return $lo + 1;
}

# Returns the findings of one file as [line, "rule: what"], and fills $covered->[line] for the lines
# that begin inside a comment or a literal (their text is not a line of its own for the marker and
# index rules).
sub scan_code {
    my ($file, $src, $covered) = @_;
    my @out;
    my $log_file = ($file =~ m{(^|/)core/debug_log\.(cpp|h)$});
    my $file_layer = layer_of($file);

    # Join continued lines; $start[i] is where physical line i + 1 begins in the joined text.
    my ($t, @start) = ('');
    for my $l (split /^/m, $src) {
        push @start, length $t;
        $l =~ s/\\\r?\n\z//;
        $t .= $l;
    }
    return () unless @start;
    # Most files need no blanking, which is most of the run's time: one that names no banned name, no
    # xirr_debug_level and no header its layer may not include, and has no block comment, raw string or
    # continued line, has no finding here and no line that begins inside a comment or literal.
    return () unless length($t) != length($src) || index($t, '/*') >= 0 || index($t, 'R"') >= 0
        || index($t, 'xirr_debug_level') >= 0 || $t =~ m{\b(?:$banned)\b}
        || ($file_layer ne '' && grep { forbidden_include($file_layer, @$_) } includes_spelled($t));

    my @exempt;    # offsets of comments that say "// style: level guard (...)"
    (my $c = $t) =~ s{$not_code}{
        my ($m, $at) = ($&, $-[0]);
        push @exempt, $at if $m =~ m{^//} && $m =~ m{// style: level guard \([^)]+\)};
        $m =~ tr/\n/\x01/c;
        "\x02" . substr($m, 1);
    }ge;
    # The text of a pragma or a message is not code (so "#pragma GCC poison strcpy" is allowed), and an
    # include's <name> is one literal like its "name".
    $c =~ s{^($LEAD#[ \t]*(?:pragma|error|warning)\b)([^\n]*)}{$1 . ("\x01" x length $2)}gme;
    $c =~ s{^($LEAD#[ \t]*include(?:_next)?[ \t]*)<([^>\n]*)>}{$1 . "\x02" . ("\x01" x (length($2) + 1))}gme;
    for my $i (1 .. $#start) {
        $covered->[$i + 1] = 1 if substr($c, $start[$i], 1) eq "\x01";
    }

    while ($c =~ m{\b($banned)\b}g) {
        my ($name, $s) = ($1, $-[0]);
        my $before = substr($c, $s > 400 ? $s - 400 : 0, $s > 400 ? 400 : $s);
        my $qualifier = '';
        next if $before =~ m{(?:\.|->)$BL*\z};
        if ($before =~ m{::$BL*\z}) {
            my ($scope) = $before =~ m{([A-Za-z_][A-Za-z0-9_]*|>)$BL*::$BL*\z};
            $scope //= '';
            next if $scope eq '>' || ($scope ne '' && $scope ne 'std' && !$not_a_scope{$scope});
            $qualifier = $scope eq 'std' ? 'std::' : '::';
        }
        push @out, [line_of(\@start, $s), "banned-call: $qualifier$name $banned_why"];
    }

    unless ($log_file) {
        while ($c =~ m{\bif$BL*(?:constexpr$BL*)?(\((?:[^()]++|(?-1))*+\))}g) {
            my ($s, $e, $cond) = ($-[0], $+[1] - 1, $1);
            next unless $cond =~ m{\bxirr_debug_level\b};
            my ($first, $last) = (line_of(\@start, $s), line_of(\@start, $e));
            next if grep { my $l = line_of(\@start, $_); $l >= $first && $l <= $last } @exempt;
            push @out, [$first, 'level-guard: XIRR_LOG checks the level itself; a guard that prepares an argument '
                                . 'says so: // style: level guard (...)'];
        }
    }

    if ($file_layer ne '') {
        while ($c =~ m{^$LEAD(#)[ \t]*include(?:_next)?[ \t]*(\x02\x01*)}gm) {
            my ($s, $from, $to) = ($-[1], $-[2], $+[2]);
            my $spelled = substr($t, $from, $to - $from);
            my ($delim, $name);
            if ($spelled =~ /^<(.*)>$/) { ($delim, $name) = ('<', $1); }
            elsif ($spelled =~ /^"(.*)"$/) { ($delim, $name) = ('"', $1); }
            else { next; }
            next unless forbidden_include($file_layer, $delim, $name);
            my $wanted = included_layer($delim, $name);
            (my $allowed = $may_include{$file_layer}) =~ s/^ | $//g;
            $allowed =~ s/ /, /g;
            push @out, [line_of(\@start, $s), "layer: $spelled belongs to $wanted; $file_layer includes only $allowed"];
        }
    }
    return @out;
}

# The line rules: the first line, markers and indexes, and the length.
sub check_file {
    my ($file, $src) = @_;
    my @covered;
    my @out = scan_code($file, $src, \@covered);
    (my $base = $file) =~ s{.*/}{};
    my @lines = split /\n/, $src, -1;
    pop @lines if @lines && $lines[-1] eq '';
    push @out, [1, "first-line: the file should open with \"// $base - ...\""]
        unless index($lines[0] // '', "// $base - ") == 0;

    my (%markers, @listed);
    my ($in_index, $has_index) = (0, 0);
    for my $i (0 .. $#lines) {
        my $n = $i + 1;
        next if $covered[$n];
        my $line = $lines[$i];
        # Index: the heading, then its lines.
        if ($in_index) {
            if ($line =~ m{^//   \[([^\]]*)\]}) {
                if ($1 eq 'SECTION') {
                    push @out, [$n, 'index: an index line names its marker: "//   [name]  text", not "[SECTION] name"'];
                } else {
                    push @listed, [$1, $n];
                }
                next;
            }
            push @out, [$n, 'index: an index line is "//   [name]  text" (three spaces before the name)']
                if $line =~ m{^// *\[};
            $in_index = 0;
        }
        if ($n <= 40 && $line =~ m{^// *(Index|Sections|Contents)( [^:]*)?:[ \t]*$}
            && $line ne '// Index of the implementation files:') {
            if ($line ne '// Index:') { push @out, [$n, 'index: an index opens with "// Index:"']; }
            else { $has_index = 1; }
            $in_index = 1;
            next;
        }
        # Section markers, and lines spelled nearly like one: two or more dashes (or =) before a bracket
        # or before a text that ends in two or more of them, or a bracketed name followed by them.
        if ($line =~ m{^[ \t]*// *[-=][-=]+ *\[} || $line =~ m{^[ \t]*// *\[SECTION\]} ||
            $line =~ m{^[ \t]*// *[-=][-=]+ *[^-= \t].*[-=][-=] *$} || $line =~ m{^[ \t]*// *\[[^\]]+\] *[-=][-=]}) {
            if ($line !~ m{^ *// ---- \[[^\]]+\] -+$}) {
                push @out, [$n, 'marker: a marker is "// ---- [name] " and dashes'];
            } elsif (length($line) != 100) {
                push @out, [$n, 'marker: a marker ends at column 100 (this one at ' . length($line) . ')'];
            }
            $markers{$1} = 1 if $line =~ m{\[([^\]]*)\]};
            next;
        }
    }
    for my $l (@listed) {
        push @out, [$l->[1], "index: [$l->[0]] has no marker \"// ---- [$l->[0]] ...\" in the file"]
            unless $markers{$l->[0]};
    }
    push @out, [1, 'long-file: ' . scalar(@lines) . ' lines and no "// Index:" of its sections in the first 40 lines']
        if $file !~ m{^(tests|bench)/} && @lines >= 400 && !$has_index;
    return @out;
}

# The run: each file's findings by line.
my $found = 0;
for my $file (@files) {
    my $fh;
    unless (open($fh, '<:raw', $file)) {
        print "$file:1: read: cannot read the file ($!)\n";
        $found++;
        next;
    }
    my $src = do { local $/; <$fh> };
    close $fh;
    my @out = check_file($file, $src);
    # By line; findings of one line keep the order they were found in.
    for my $i (sort { $out[$a][0] <=> $out[$b][0] || $a <=> $b } 0 .. $#out) {
        print "$file:$out[$i][0]: $out[$i][1]\n";
        $found++;
    }
}
if ($found) {
    print "check_style: $found finding(s)\n";
    exit 1;
}
exit 0;
PERL
