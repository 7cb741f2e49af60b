#!/usr/bin/env bash
# check_style.sh - checks the rules of docs/STYLE.md that a script can check, over every C++ file of the
# tree (or the files named on the command line). Prints one line per finding, "file:line: rule: what",
# and ends 1 when there is any, 0 when there is none. The test command runs it first.
#
# The files: every file under a layer's folder (core, audio, widgets, panels, client), whatever its
# name, and elsewhere the C and C++ kinds (.cpp, .h, .hpp, .hh, .hxx, .cc, .cxx, .c, .c++, .h++, .inc,
# .ipp, .tpp, .tcc, .txx, .inl, .ixx, .cppm), that git knows of or would add (files not yet added
# count; what .gitignore keeps out, such as the build folders, does not). A layer's file that is not a
# source (.cpp, .cc, .cxx, .c, .c++) is read as a header.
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
#   banned-call  strcpy, strncpy, sprintf, vsprintf, strcat, gets, system, popen, wordexp, the toolkit's
#                wxShell and wxExecute, GLib's command-line spawners, and a program started through a
#                shell: the fixed-buffer helpers and posix_spawnp say why (docs/STYLE.md)
#   level-guard  xirr_debug_level tested outside the debug log: XIRR_LOG checks the level itself, so a
#                guard is only for a log call whose argument costs work to prepare, and then says so on
#                a line of it: "// style: level guard (what it builds)"
#   prefix       every name a library header declares outside a class carries its part's prefix
#                (xirr_, XIRR_, mzu_, MZU_, MW_), or is one of the old names listed below (%old_name)
#   layer        a library file includes only headers of its own layer and the layers below it:
#                core <- {audio, widgets} <- panels <- client, and audio <- client; tests, bench, fuzz,
#                tools and assets are outside the layers, and code in any other top-level folder (or at
#                the top) is a finding until the folder is named one or the other here and on the page.
#
# The last four read the code, not the lines. The scan tells code from // and /* */ comments, string
# and character literals with their escapes and prefixes ('"' opens no string), raw strings
# R"delim(...)delim" over any number of lines (a "/*" inside one opens no comment), digit separators
# (1'000 opens no character literal) and line continuations (a backslash at a line's end joins the next
# line to it, so a name split so is still the name). Nothing inside a comment or literal is a finding;
# code after a comment's closing "*/" on the same line is read. Raw strings are read after the
# continuations are joined, which the compiler does not do; that differs only for a raw string whose
# closing )delim" is itself split by one. A directive's "#" may be spelled "%:", and a comment may stand
# between its words. A file with CRLF line ends is read by the same lines.
#
# banned-call: a banned name is a finding wherever the code uses it as a name, not only where it is
# called: plainly, as std::name or ::name, with its "(" on the next line, in parentheses "(strcpy)(a, b)",
# in a macro's body ("#define COPY strcpy"), taken as a pointer ("= strcpy;", "&strcpy"), in the
# compiler's builtin and the C library's checking spellings (__builtin_strcpy, __builtin___sprintf_chk,
# __strcpy_chk), in a
# using-declaration ("using ::system;", in a namespace too), and qualified by a namespace that the checked
# files declare or by an alias of std or of one of those ("namespace cs = std; cs::strcpy"; "namespace qq
# { using ::strcpy; }" and then "qq::strcpy"). So is a declaration of our own of that name (a variable,
# parameter, member, enumerator or macro called system): within its scope a plain "system(...)" would
# read as the C library's call, and telling a declaration from a use would take a parser. The tree
# declares none. Not findings: a member of something else (x.system(, p->system(, Other::popen(,
# Other<T>::popen(), the name inside a literal or a comment, longer names (snprintf, fgets, vsnprintf)
# and the text of #pragma, #error and #warning lines (so a "#pragma GCC poison strcpy" can forbid it to
# the compiler too).
# A shell run as a program is a banned call too: a string literal naming a shell (sh, bash, dash, zsh,
# ksh, mksh, csh, tcsh, ash, fish, bare or as a path), or a macro that stands for one, among the
# arguments of a program starter (exec*, execveat, posix_spawn, posix_spawnp, GLib's g_spawn_*, our own
# xirr_spawn*, xirr_fork_exec and xirr_boot_exec, a syscall of SYS_execve or SYS_execveat, and any macro
# whose body names one of these), in parentheses or not; or followed by "-c" (or "-ec" and the like) in a
# list (an argv array: {"sh", "-c", line}). One that must (a test's own scripted child) says so on a line
# of it: "// style: shell (why)".
#
# level-guard: a guard is "if" (or "if constexpr"), "switch" or "while" whose parenthesised condition
# names xirr_debug_level anywhere in it, reported on the line of the keyword; and, anywhere else, the
# level tested: beside a comparison (<, <=, >, >=, ==, !=, <=>), negated, in arithmetic or a logical
# operation, as a "?:" condition, in parentheses or not, on its own or through a call on it (.load(),
# .fetch_add(0)), so a guard kept in a local or a macro is one too; and a reference or pointer bound to
# it. A macro that stands for the level ("#define LEVEL xirr_debug_level", or its load()) is the level.
# Reading the level (into a variable, an argument, a cast), setting it (=, +=, ++) or printing it ("<<")
# is not.
#
# layer: an include names a library's header when it names a path under a library folder
# ("client/x.h" or <client/x.h>), or a file name that is one of the five folders' headers (always the
# whole tree's, whichever files are checked). A path with "." or ".." steps is taken from the including
# file's folder when it starts with one (<../panels/x.h> and "../panels/x.h" from core are panels') and
# from the top otherwise (<core/../panels/x.h>); one that climbs out of the tree is not ours. "dir/x.h"
# whose folder is not a library's is ours only when the including file's folder holds it: "wx/app.h" is
# the toolkit's, though the client has an app.h. <name> without a folder that is a C or POSIX standard
# header (<threads.h>, <time.h>) is never a finding, even where a folder of ours has a file of that name
# (core has a threads.h): where this layer may include that folder there is nothing to find, and where it
# may not, the folder is not on this library's include path (cmake/QuilletLibrary.cmake links the layers
# as they may include) and the compiler takes the system's header. Any other <name.h> that is also one of
# ours counts as ours, the same as "name.h", since every library folder on the path comes ahead of the
# system's folders; a header of ours that shares a name with another library's header is better renamed.
# <dir/name.h> under a folder that is not ours (wx/, sys/, openssl/) is never ours. An include through a
# macro ("#include HEADER") names nothing the checker can check, and is a finding in a library. So is a
# path whose steps land in the tree outside the layers ("../tests/x.h", <../tools/x.h>, "../x.h") or a
# path from the root ("/usr/include/x.h"): a header there may include any layer, a bridge round the
# rule; and a symbolic link in a layer. #include_next, #import and an import of a header unit ("import
# <x.h>;") are includes.
#
# prefix: read from the header's code (names_declared below; every file of a layer that is not a
# source is a header): the macros it defines and does not #undef again, and at namespace scope (in a
# namespace or extern "C" block too) its types, typedefs, aliases, functions, variables (every
# declarator of a statement, those after a class, struct, union or enum body, a structured binding's,
# one in parentheses) and the enumerators of an unscoped enum, behind attributes, alignas, __declspec
# and decltype(...) too. A forward declaration, a qualified name (a member defined outside its class), a
# class's members, the enumerators of a scoped enum, a function's parameters and locals and a statement
# that is a macro's use alone ("XIRR_X(name);") declare nothing here.
#
# What it cannot see (docs/STYLE.md lists the same): a name made by token pasting (str##cpy,
# xirr_debug_##level); a name declared only in a file it does not read (a namespace, alias or macro of a
# system or toolkit header); a banned function or a program starter reached by its symbol's name in a
# literal (dlsym, an asm label, an alias attribute), and a program starter through a pointer or reference
# of our own ("auto run = execl;") or a function of our own that hands its arguments on; a system call
# made in inline assembly; a shell named other than by a literal of its own (through a variable, a
# parameter, a list or path built at run time, adjacent literals "/bin/s" "h", a literal of more words
# "env sh") or a command interpreter not on its list of shells; the level copied into a variable, handed
# to a function (std::max, std::addressof) or used as an index before it is tested ("int l =
# xirr_debug_level; if (l > 2)"); a name a header declares through a macro's expansion; and a header
# reached through an include path a build file adds, a forced include, or the system's include path.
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
  mapfile -t files < <(tree_files core/ audio/ widgets/ panels/ client/ '*.cpp' '*.h' '*.hpp' '*.hh' '*.hxx' '*.cc' \
    '*.cxx' '*.c' '*.c++' '*.h++' '*.inc' '*.ipp' '*.tpp' '*.tcc' '*.txx' '*.inl' '*.ixx' '*.cppm' \
    ':!:tests/style/probe/')
fi
[ "${#files[@]}" -gt 0 ] || exit 0
# The libraries' files, for the layer rule.
headers=$(tree_files core/ audio/ widgets/ panels/ client/ | tr '\n' ' ')

# perl-base is on every Debian machine (the test command runs this before it installs anything); the
# script uses nothing beyond it.
exec perl - "$named" "$headers" "${files[@]}" <<'PERL'
use strict;
use warnings;

my ($named, $headers, @files) = @ARGV;
my %listed;
@files = grep { !$listed{$_}++ && -f $_ } @files unless $named;
my $banned_names = join '|', qw(strcpy strncpy sprintf vsprintf strcat gets system popen wordexp wxShell wxExecute
    g_spawn_command_line_sync g_spawn_command_line_async);
# A banned name, also in the compiler's builtin and the C library's checking spellings
# (__builtin_strcpy, __builtin___sprintf_chk, __strcpy_chk).
my $banned = qr{(?:__builtin_(?:__)?|__)?(?:$banned_names)(?:_chk)?};
# Words that may stand before a global "::name" (so "return ::system(x)" is the global one).
# ("using ::system;" brings the global one into a scope of ours.)
my %not_a_scope = map { $_ => 1 } qw(return co_return co_yield case else do throw new delete and or not
    sizeof alignof decltype noexcept typeid typename using);
# Functions that start a program: a shell among their arguments runs a command line. So does a
# syscall of execve or execveat, and a macro whose body names one of these (filled in before the run).
my $spawn_functions = qr{f?exec[lv]p?e?|execveat|posix_spawnp?|g_spawn_\w+|xirr_spawn\w*|xirr_fork_exec|xirr_boot_exec|syscall};
my $spawn = $spawn_functions;
# A literal that names a shell, as a path or a bare name.
my $shell_literal = qr{^(?:[^"\s]*/)?(?:sh|bash|dash|zsh|ksh|mksh|csh|tcsh|ash|fish)\z};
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
# The top-level folders that hold code outside the layers. Code in any other folder is a finding, so a
# new folder is named here (and on the page) as a layer or as outside them before it holds code.
my %outside = map { $_ => 1 } qw(tests bench fuzz tools assets);
# The prefixes of the names a library header declares outside a class, and the old names that keep no
# prefix: every part (and much outside the code) knows them, and no new name joins them. A name taken
# off this list by a rename is not put back.
my $prefixed = qr{^(?:xirr_|XIRR_|mzu_|MZU_|MW_)};
my %old_name = map { $_ => 1 } map { split ' ', s/#.*//r } split /\n/, <<'NAMES';
    # audio/audio_output.h
    audio_enabled audio_starting start_audio stop_audio release_audio add_audio_object reap_audio_objects
    delete_audio_object_list mix_audio_sample
    # audio/ogg_decode.h
    decoded_clip
    # audio/soundpack.h
    sound_effect soundpack_progress_time
    # client/app.h
    screen_width screen_height
    # client/background.h
    last_background_style last_background_theme
    # client/builtin_images.h
    logo_image scroll_lock_image status_icon_images load_builtin_images
    # client/char_config.h
    popup_window_geometry char_config
    # client/client_commands.h
    show_debug_status set_debug_level set_debug_file
    # client/command_line.h
    launcher_version
    # client/main_frame.h
    main_frame frame_constructed focus_pending pending_url pending_url_waiting open_url transfer_focus_main
    close_game_socket
    # client/old_prefs.h
    config_read_string config_read_int config_write_string config_write_int config_delete_entry
    # client/outgoing_buffer.h
    outgoing_buffer outgoing_length append_outgoing_line append_outgoing_string
    # client/qconfig.h
    QConfig uuid uuid_create_time last_voting_time last_voting_reminder_time voting_reminders default_font_size
    load_xml_system_config load_system_config save_system_config set_uuid create_default_uuid
    # client/stream_framing.h
    STREAM_TEXT STREAM_TELNET_COMMAND STREAM_TELNET_OPTION STREAM_SEMICOLON STREAM_START_NAME STREAM_END_NAME
    STREAM_DATA STREAM_SHORT_NAME
    # core/file_manifest.h
    http_fetch_remote_manifest_data
    # core/hash_table.h
    VoidPointerHashTable
    # core/line_readers.h
    fget_line fget_long fget_tilde_string fget_semicolon_string fget_hash_line fget_hash_word
    fget_line_has_prefix fget_block fget_dblock fput_block fput_cblock fget_block_row fget_cblock_row
    # core/random.h
    random_float random_u32 random_range random_seed random_seed_time random_reset
    # core/tls_context.h
    init_ssl get_tmp_dh_callback
    # core/words.h
    is_number next_arg next_arg_eol last_arg is_same_word is_abbrev is_abbrev_min has_prefix is_option_match
    is_word_in_list list_has_word are_words_in_list is_abbrev_in_list are_abbrevs_in_list is_abbrev_min_in_list
    keyword_matches extract_keyword extract_option extract_force_option remove_keywords is_wildcard_match
    safe_strcpy add_remove_keyword_line
    # panels/group_display.h
    group_member
    # widgets/animation.h
    run_widget_animations
    # widgets/clipboard.h
    set_clipboard_data get_clipboard_data
    # widgets/embedded_window.h
    draw_widget_frame draw_widget_edges
    # widgets/font.h
    main_font button_font label_font
    # widgets/line_edit.h
    keypad_direction_command fkey_name_for_event
    # widgets/main_window.h
    wildcard_match
    # widgets/themes.h
    active_button_theme active_background_theme build_themes switch_background_theme switch_button_theme
    switch_themes
    # cairo's own name, declared again so that bitmap.h needs no cairo header
    cairo_surface_t
NAMES
# The namespaces the checked files declare, and the aliases of std or of those (filled before the run).
my %our_namespace;
# The macros the checked files define as a literal naming a shell, by name, with the text of the
# literal (filled before the run).
my %shell_macro;
# The level, and the macros that stand for it ("#define LEVEL xirr_debug_level"; added before the run).
my $level = qr{xirr_debug_level};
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

# A path with its "." and ".." steps taken; undef when it climbs out of the tree.
sub collapse {
    my @out;
    for my $step (split m{/+}, $_[0]) {
        next if $step eq '.' || $step eq '';
        if ($step eq '..') {
            return undef unless @out;
            pop @out;
        } else {
            push @out, $step;
        }
    }
    return join '/', @out;
}

# The layer an included name belongs to, "" when it is not a library's header, or "outside" when it is
# a file of the tree outside the layers (tests/x.h, tools/sim/x.h, a file at the top) or a path from the
# root: a library reaches no header through those, which could bridge to any layer. $file is the
# including file.
sub included_layer {
    my ($file, $delim, $name) = @_;
    (my $dir = $file) =~ s{[^/]*\z}{};
    return 'outside' if $name =~ m{^/};
    if ($name =~ m{(?:^|/)\.\.?(?:/|\z)}) {
        # A path that steps through "." or "..". One that starts with a step is taken from the including
        # file's folder: for "name" that is where the compiler looks first, and for <name> the include
        # path is the library folders, each at the top like the file's own. Any other is taken from the
        # top of the tree ("core/../panels/x.h"). One that climbs out of the tree is not ours.
        my $path = collapse($name =~ m{^\.} ? $dir . $name : $name);
        return '' unless defined $path;
        my $layer = layer_of($path);
        return $layer ne '' ? $layer : 'outside';
    }
    my $wanted = layer_of($name);
    return $wanted if $wanted ne '';
    if ($name =~ m{/}) {
        # "dir/name.h" is the including folder's own when it is there; otherwise the include path's,
        # where only the library folders are ours: a folder the tree does not hold is another library's
        # ("wx/app.h" is the toolkit's though the client has an app.h). <dir/name.h> likewise.
        return $delim eq '"' && -f "$dir$name" ? layer_of("$dir$name") : '';
    }
    return '' if $delim eq '<' && $standard_header{$name};
    return $header_layer{$name} // '';
}

# Whether a file of layer $layer may not include $name (spelled "name" or <name> as $delim says).
sub forbidden_include {
    my ($file, $layer, $delim, $name) = @_;
    my $wanted = included_layer($file, $delim, $name);
    return $wanted ne '' && index($may_include{$layer}, " $wanted ") < 0;
}

# Every include-like spelling in a text, code or not, as [delimiter, name]: #include, #include_next,
# #import and an import of a header unit ("import <x.h>;").
sub includes_spelled {
    my ($text) = @_;
    my @found;
    while ($text =~ m{(?:include(?:_next)?|import)[ \t]*(?:<([^>\n]*)>|"([^"\n]*)")}g) {
        push @found, defined $1 ? ['<', $1] : ['"', $2];
    }
    return @found;
}

# The code rules. The scan blanks what is not code rather than walking tokens one by one: comments,
# string, character and raw string literals become "\x02" and then "\x01" for each further byte (line
# ends kept), so the code keeps every offset and the rules below are regular expressions over it, the
# per-byte work done by the regular expression engine: the whole tree's run stays under a second. (\b
# and \w are ASCII here: the text is read as bytes.)
my $BL = '[\s\x01\x02\x03]';        # a blank: white space, or a comment or literal blanked out
my $LEAD = '[ \t\x01\x02\x03]*';    # what may stand before a directive's "#" on its line
my $HASH = '(?:#|%:)';              # a directive's "#", or its digraph "%:"
my $GAP = '(?:[ \t]|\x03\x01*)';     # a space within a directive: a blank, or a comment blanked out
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

# The names a library header declares outside a class, as [name, offset, what], from its code with
# comments and literals blanked ($c of scan_code): macros it defines and does not #undef again, and at
# namespace scope (inside namespace and extern "C" blocks too) types, typedefs and aliases, functions,
# variables (each declarator of a statement, those after a class, struct, union or enum body too) and the
# enumerators of an unscoped enum. Attributes, alignas and __declspec are passed over, and decltype(...)
# read as a type. A forward declaration ("class wxFont;") declares no new name, a qualified one
# ("Other::f(") is a member's, and a statement that is a name and its arguments alone is a macro's use.
# Not parsed: declarations made by a macro's expansion.
my $ident = qr{[A-Za-z_][A-Za-z0-9_]*};
my $parens = qr{(?<p>\((?:[^()]++|(?&p))*+\))};
my %not_a_name = map { $_ => 1 } qw(const volatile static extern inline constexpr consteval constinit thread_local
    unsigned signed long short int char bool void float double auto struct class union enum typename template
    operator decltype alignas sizeof noexcept __attribute__ return);
my $specifiers = qr{(?:(?:static|extern|inline|const|volatile|thread_local|constexpr|constinit) )*};

# A statement cut at its commas outside (), [], {} and <>: its declarators.
sub declarators {
    my ($st) = @_;
    return ($st) if index($st, ',') < 0;
    my ($depth, $part, @parts) = (0, '');
    for my $ch (split //, $st) {
        if (index('([{<', $ch) >= 0) {
            $depth++;
        } elsif (index(')]}>', $ch) >= 0) {
            $depth-- if $depth > 0;
        } elsif ($ch eq ',' && $depth == 0) {
            push @parts, $part;
            $part = '';
            next;
        }
        $part .= $ch;
    }
    return (@parts, $part);
}

# The name of a declarator after the first ("*b", "c[4] = {}", "(*f)(int)").
sub later_declarator { return ($_[0] =~ m{^ ?(?:\( ?)?(?:[*&]+ ?)*($ident)})[0]; }

sub names_declared {
    my ($c) = @_;
    my @names;
    my %undone = map { $_ => 1 } $c =~ m{^$LEAD$HASH$GAP*undef$GAP+($ident)}gm;
    while ($c =~ m{^$LEAD$HASH$GAP*define$GAP+($ident)}gm) {
        push @names, [$1, $-[1], 'the macro'] unless $undone{$1};
    }
    (my $code = $c) =~ s{^($LEAD$HASH[^\n]*)}{' ' x length $1}gme;
    my @blocks;           # the open braces: 'ns', 'class', 'enum', 'scoped', or 'body'
    my @enum_open;        # where the body of each open enum begins
    my @typedef_open;     # for each open class, enum or scoped body: 1 when a typedef opened it
    my ($last, $after_body) = (0, '');    # after a body: what the declarators before the ";" name
    while ($code =~ m{[{};]}g) {
        my ($tok, $at) = ($&, $-[0]);
        my ($raw, $from) = (substr($code, $last, $at - $last), $last);
        $last = $at + 1;
        if ($tok eq '}') {
            my $kind = pop @blocks // '';
            my $open = $kind =~ /^(?:enum|scoped)$/ ? pop @enum_open : 0;
            if ($kind eq 'enum' && !grep { $_ ne 'ns' } @blocks) {
                # An unscoped enum's enumerators are names of the scope around it.
                my $body = substr($code, $open, $at - $open);
                while ($body =~ m{(?:^|,)$BL*($ident)}g) { push @names, [$1, $open + $-[1], 'the enumerator']; }
            }
            # The statement after the brace declares variables of the type, or names it in a typedef.
            $after_body = (pop @typedef_open) ? 'the type' : 'the variable' if $kind =~ /^(?:class|enum|scoped)$/;
            next;
        }
        if (grep { $_ ne 'ns' } @blocks) {
            push @blocks, 'body' if $tok eq '{';
            next;
        }
        (my $st = $raw) =~ s{\x02\x01*}{""}g;
        $st =~ s{[\s\x01\x03]+}{ }g;
        $st =~ s{^ | \z}{}g;
        $st =~ s{\[\[.*?\]\] ?}{}g;
        $st =~ s{\b(?:alignas|__declspec|__attribute__) ?$parens ?}{}g;
        $st =~ s{\bdecltype ?$parens}{decltype_}g;
        # A declarator in parentheses: "int (name);".
        $st =~ s{(?<=[\w>] )\( ?($ident) ?\)(?= ?(?:[=,\[]|\z))}{$1}g;
        $st =~ s{ \z}{};
        $st =~ s{^template ?(<(?:[^<>]++|(?1))*>) ?}{};
        $st =~ s{^extern "" (?=\S)}{};
        my ($name, $what, @more);
        if ($after_body ne '') {
            # "} a, *b;" after a body, or "} name;" after a typedef's.
            $what = $after_body;
            $after_body = '';
            push @more, $st if $st ne '';
            push @blocks, 'body' if $tok eq '{';
        } elsif ($st =~ m{^, ?}) {
            # The declarators after one initialised with braces ("int a{1}, b{2};").
            ($what, @more) = ('the variable', $st =~ s{^, ?}{}r);
            push @blocks, 'body' if $tok eq '{';
        } elsif ($tok eq '{' && $st =~ m{^(?:(?:inline )?namespace(?: $ident(?: ?:: ?$ident)*)?|extern "")\z}) {
            push @blocks, 'ns';
            next;
        } elsif ($st eq '' || $st =~ m{^namespace\b}) {
            push @blocks, 'body' if $tok eq '{';
            next;
        } elsif ($st =~ m{^(?:using namespace|static_assert|friend|extern template)\b} || $st =~ m{^using [\w:]+::\w+\z}) {
            push @blocks, 'body' if $tok eq '{';
            next;
        } elsif ($st =~ m{^using ($ident) ?=}) {
            ($name, $what) = ($1, 'the alias');
        } elsif ($st =~ m{^$specifiers(typedef )?(struct|class|union|enum(?: class| struct)?)(?: ($ident))?(?: final)?(?: ?:.*)?\z}) {
            my ($typedef, $key, $n) = ($1, $2, $3);
            if ($tok eq '{') {
                push @blocks, $key eq 'enum' ? 'enum' : $key =~ /^enum/ ? 'scoped' : 'class';
                push @enum_open, $at + 1 if $key =~ /^enum/;
                push @typedef_open, $typedef ? 1 : 0;
                ($name, $what) = ($n, 'the type') if defined $n;
            }
            # "class X;" and "enum X : int;" declare a name declared elsewhere: nothing new.
        } else {
            my ($first, @rest) = declarators($st);
            # An initialised variable is read before its "=" (what follows may call a function).
            my ($declared) = $first =~ m{^([^=(]*?) ?=(?!=)};
            if ($first =~ m{^$specifiers(?:auto|decltype_) ?&{0,2} ?\[([^\]]*)\]}) {
                # A structured binding: every name in the brackets.
                ($what, @more) = ('the variable', split /,/, $1);
            } elsif (defined $declared) {
                ($name, $what) = ($1, 'the variable')
                    if $declared =~ m{\w[\w:<>,*& ]* [*&]?($ident) ?(?:\[[^\]]*\] ?)*\z} && !$not_a_name{$1};
            } elsif ($first =~ m{^typedef\b}) {
                ($name, $what) = ($first =~ m{\( ?\* ?($ident) ?\)} ? $1 : ($first =~ m{($ident) ?(?:\[[^\]]*\] ?)*\z})[0],
                                  'the typedef');
            } elsif ($first =~ m{^(.*?)($ident) ?\( ?([*&]?)}) {
                my ($before, $n, $pointer) = ($1, $2, $3);
                if ($pointer) {
                    ($name, $what) = ($first =~ m{\( ?[*&] ?($ident)}, 'the variable');
                } elsif ($before !~ m{:: ?\z} && $before =~ m{\w} && !$not_a_name{$n} && $before !~ m{\boperator\b}) {
                    ($name, $what) = ($n, 'the function');
                }
            } elsif ($first =~ m{\w[\w:<>,*& ]* [*&]?($ident) ?(?:\[[^\]]*\] ?)*(?:=.*)?\z} && !$not_a_name{$1}) {
                ($name, $what) = ($1, 'the variable');
            }
            push @more, @rest if defined $name;
            push @blocks, 'body' if $tok eq '{';
        }
        for my $n ($name, map { later_declarator($_) } map { declarators($_) } @more) {
            next unless defined $n && $n ne '' && !$not_a_name{$n};
            # Its place: its first whole-word spelling in the statement.
            my $where = $raw =~ m{\b\Q$n\E\b} ? $from + $-[0] : $from;
            push @names, [$n, $where, $what];
        }
    }
    return @names;
}

# Returns the findings of one file as [line, "rule: what"], and fills $covered->[line] for the lines
# that begin inside a comment or a literal (their text is not a line of its own for the marker and
# index rules).
sub scan_code {
    my ($file, $src, $covered) = @_;
    my @out;
    my $log_file = ($file =~ m{(^|/)core/debug_log\.(cpp|h)$});
    my $file_layer = layer_of($file);
    my $lib_header = $file_layer ne '' && $file !~ m{\.(?:cpp|cc|cxx|c|c\+\+)\z};

    # Join continued lines; $start[i] is where physical line i + 1 begins in the joined text.
    my ($t, @start) = ('');
    for my $l (split /^/m, $src) {
        push @start, length $t;
        $l =~ s/\\\r?\n\z//;
        $t .= $l;
    }
    return () unless @start;
    # Most files need no blanking, which is most of the run's time: one that is no library header (the
    # prefix rule reads every one), names no banned name, no program starter, no "-c", no
    # xirr_debug_level and no header its layer may not include (nor an include through a macro), and has
    # no block comment, raw string or continued line, has no finding here and no line that begins inside
    # a comment or literal.
    return () unless $lib_header || length($t) != length($src) || index($t, '/*') >= 0 || index($t, 'R"') >= 0
        || $t =~ m{\b(?:$level)\b} || $t =~ m{"-[A-Za-z]*c[A-Za-z]*"} || $t =~ m{\b(?:$banned)\b}
        || $t =~ m{\b(?:$spawn)\b}
        || ($file_layer ne '' && ($t =~ m{^[ \t]*$HASH[ \t]*(?:include(?:_next)?|import)[ \t]+[A-Za-z_]}m
                                  || grep { forbidden_include($file, $file_layer, @$_) } includes_spelled($t)));

    my (@exempt_guard, @exempt_shell);  # offsets of comments "// style: level guard (...)", "// style: shell (...)"
    my @literals;    # string literals as [offset, end, text between the quotes], where a shell may be run
    my $shells = $t =~ m{"-[A-Za-z]*c[A-Za-z]*"} || $t =~ m{\b(?:$spawn)\b};
    (my $c = $t) =~ s{$not_code}{
        my ($m, $at) = ($&, $-[0]);
        if (substr($m, 0, 2) eq '//') {
            push @exempt_guard, $at if index($m, '// style: ') >= 0 && $m =~ m{// style: level guard \([^)]+\)};
            push @exempt_shell, $at if index($m, '// style: ') >= 0 && $m =~ m{// style: shell \([^)]+\)};
        } elsif ($shells && $m =~ m{^(?:u8|[uUL])?"(.*?)"?\z}s) {
            push @literals, [$at, $at + length $m, $1];
        }
        my $first = $m =~ m{^/[/*]} ? "\x03" : "\x02";
        $m =~ tr/\n/\x01/c;
        $first . substr($m, 1);
    }ge;
    # The text of a pragma or a message is not code (so "#pragma GCC poison strcpy" is allowed), and an
    # include's <name> is one literal like its "name".
    $c =~ s{^($LEAD$HASH$GAP*(?:pragma|error|warning)\b)([^\n]*)}{$1 . ("\x01" x length $2)}gme;
    $c =~ s{^($LEAD$HASH$GAP*(?:include(?:_next)?|import)$GAP*)<([^>\n]*)>}{$1 . "\x02" . ("\x01" x (length($2) + 1))}gme;
    # A macro that stands for a literal naming a shell ("#define SHELL "/bin/sh"") is that literal
    # where it is used.
    if ($shells && %shell_macro) {
        while ($c =~ m{\b([A-Za-z_][A-Za-z0-9_]*)\b}g) {
            push @literals, [$-[1], $+[1], $shell_macro{$1}] if exists $shell_macro{$1};
        }
        @literals = sort { $a->[0] <=> $b->[0] } @literals;
    }
    for my $i (1 .. $#start) {
        $covered->[$i + 1] = 1 if substr($c, $start[$i], 1) eq "\x01";
    }
    # Whether a reason comment in @$exempt stands on a line from $first to $last.
    my $said = sub {
        my ($exempt, $first, $last) = @_;
        return grep { my $l = line_of(\@start, $_); $l >= $first && $l <= $last } @$exempt;
    };

    while ($c =~ m{\b($banned)\b}g) {
        my ($name, $s) = ($1, $-[0]);
        my $before = substr($c, $s > 400 ? $s - 400 : 0, $s > 400 ? 400 : $s);
        my $qualifier = '';
        next if $before =~ m{(?:\.|->)$BL*\z};
        if ($before =~ m{::$BL*\z}) {
            my ($scope) = $before =~ m{([A-Za-z_][A-Za-z0-9_]*|>)$BL*::$BL*\z};
            $scope //= '';
            # Another class's member is not the C library's; std, a namespace of ours (which a
            # using-declaration may have given the name) and an alias of either are.
            my $ours = $scope eq 'std' || $our_namespace{$scope};
            next if $scope eq '>' || ($scope ne '' && !$ours && !$not_a_scope{$scope});
            $qualifier = $ours ? "${scope}::" : '::';
        }
        push @out, [line_of(\@start, $s), "banned-call: $qualifier$name $banned_why"];
    }

    # A shell run as a program: a shell's name among the arguments of a call that starts a program, or
    # before "-c" in a list of arguments (an argv array). Reported once a call, or once a pair.
    my %reported;    # offsets of literals already in a finding
    while ($c =~ m{\b($spawn)$BL*(?:\)$BL*)?(\((?:[^()]++|(?-1))*+\))}g) {
        my ($name, $s, $from, $to) = ($1, $-[0], $-[2], $+[2]);
        # Of the system calls, only those that run a program.
        next if $name eq 'syscall' && substr($c, $from + 1, $to - $from - 1) !~ m{^$BL*(?:SYS|__NR)_execve};
        my @inside = grep { $_->[0] > $from && $_->[1] < $to } @literals;
        my ($shell) = grep { $_->[2] =~ $shell_literal } @inside;
        next unless $shell;
        $reported{$_->[0]} = 1 for @inside;
        next if $said->(\@exempt_shell, line_of(\@start, $s), line_of(\@start, $to - 1));
        push @out, [line_of(\@start, $s), "banned-call: $name of a shell (\"$shell->[2]\") $banned_why"];
    }
    for my $i (0 .. $#literals - 1) {
        my ($l, $n) = @literals[$i, $i + 1];
        next if $reported{$l->[0]} || $l->[2] !~ $shell_literal || $n->[2] !~ m{^-[A-Za-z]*c[A-Za-z]*\z};
        my $between = substr($c, $l->[1], $n->[0] - $l->[1]);
        next unless length($between) <= 40 && $between =~ m{^[\s\x01,()*<>:A-Za-z_]*\z};
        next if $said->(\@exempt_shell, line_of(\@start, $l->[0]), line_of(\@start, $n->[0]));
        push @out, [line_of(\@start, $l->[0]), "banned-call: \"$l->[2]\" \"-c\" runs a command line through a shell "
                                                . $banned_why];
    }

    unless ($log_file) {
        my $why = 'level-guard: XIRR_LOG checks the level itself; a guard that prepares an argument says so: '
                  . '// style: level guard (...)';
        my @guards;    # the conditions of the if-, switch- and while-guards, as [from, to]
        while ($c =~ m{\b(?:if|switch|while)$BL*(?:constexpr$BL*)?(\((?:[^()]++|(?-1))*+\))}g) {
            my ($s, $from, $e, $cond) = ($-[0], $-[1], $+[1] - 1, $1);
            next unless $cond =~ m{\b(?:$level)\b};
            push @guards, [$from, $e];
            next if $said->(\@exempt_guard, line_of(\@start, $s), line_of(\@start, $e));
            push @out, [line_of(\@start, $s), $why];
        }
        # The level tested anywhere else is a guard too: compared, negated, in arithmetic or a logical
        # operation, as a "?:" condition (kept in a local, in a macro), in parentheses or not; and a
        # reference or pointer to it would let it be tested unseen. Its line says why, or it is a
        # finding. Reading the level (into a variable, an argument, a cast), setting it (=, +=, ++) or
        # printing it (<<) is not.
        my $op_after = qr{(?:[<>=!]=|<=>|<(?![<=])|>(?![>=])|&&|\|\||\?|[-+](?![-+=>])|[*/%^](?!=)|&(?![&=])|\|(?![|=]))};
        my $op_before = qr{(?:[<>=!]=|(?<![<>-])<|&&|\|\||(?<![-+])[-+]|[*/%^~]|(?<!&)&|(?<!\|)\||!)};
        while ($c =~ m{\b(?:$level)\b}g) {
            my ($s, $e) = ($-[0], $+[0]);
            next if grep { $s > $_->[0] && $s < $_->[1] } @guards;
            my $after = substr($c, $e, 300);
            my $before = substr($c, $s > 60 ? $s - 60 : 0, $s > 60 ? 60 : $s);
            # The parentheses right round the level: as many ")" after it are passed over. A ">" before
            # a "(" closes a template's arguments (static_cast<int>(...)), and is no comparison.
            my ($opens) = $before =~ m{((?:\($BL*)*)\z};
            my $parens = () = $opens =~ m{\(}g;
            my $tested = $after =~ m{^(?:$BL*\.$BL*[A-Za-z_]\w*)?(?:$BL*(\((?:[^()]++|(?-1))*+\)))?(?:$BL*\)){0,$parens}$BL*$op_after}
                || $before =~ m{(?:$op_before|(?<![<>-])>)$BL*\z}
                || ($parens && $before =~ m{$op_before$BL*\($BL*(?:\($BL*)*\z})
                || $before =~ m{[\w>*]$BL*&&?$BL*[A-Za-z_]\w*$BL*(?:=|\{)$BL*(?:\($BL*)*\z};
            next unless $tested;
            my $l = line_of(\@start, $s);
            next if $said->(\@exempt_guard, $l, $l);
            push @out, [$l, $why];
        }
    }

    if ($lib_header) {
        for my $d (names_declared($c)) {
            my ($name, $at, $what) = @$d;
            next if $name =~ $prefixed || $old_name{$name};
            push @out, [line_of(\@start, $at), "prefix: $what $name takes its part's prefix (xirr_, XIRR_, mzu_, "
                                               . 'MZU_, MW_); only the old names listed in the checker go without'];
        }
    }

    if ($file_layer ne '') {
        (my $allowed = $may_include{$file_layer}) =~ s/^ | $//g;
        $allowed =~ s/ /, /g;
        # Each #include, #include_next and #import, and each import of a header unit, as [offset of the
        # directive, offset and end of what it names].
        my @includes;
        while ($c =~ m{^$LEAD($HASH)$GAP*(?:include(?:_next)?|import)$GAP*(\x02\x01*|[A-Za-z_][A-Za-z0-9_]*)}gm) {
            push @includes, [$-[1], $-[2], $+[2]];
        }
        while ($c =~ m{^$LEAD((?:export[ \t]+)?import)[ \t]*(\x02\x01*|<[^>\n]*>)}gm) {
            push @includes, [$-[1], $-[2], $+[2]];
        }
        for my $i (@includes) {
            my ($s, $from, $to) = @$i;
            my $spelled = substr($t, $from, $to - $from);
            my ($delim, $name);
            if ($spelled =~ /^<(.*)>$/) { ($delim, $name) = ('<', $1); }
            elsif ($spelled =~ /^"(.*)"$/) { ($delim, $name) = ('"', $1); }
            elsif ($spelled =~ /^[A-Za-z_]/) {
                push @out, [line_of(\@start, $s), "layer: an include through a macro ($spelled) names no header "
                                                  . "the checker can check; name the header"];
                next;
            }
            else { next; }
            next unless forbidden_include($file, $file_layer, $delim, $name);
            my $wanted = included_layer($file, $delim, $name);
            push @out, [line_of(\@start, $s), $wanted eq 'outside'
                ? "layer: $spelled is no library's header (a file outside the layers, or a path from the root, "
                  . "could bridge to any layer); $file_layer includes only $allowed"
                : "layer: $spelled belongs to $wanted; $file_layer includes only $allowed"];
        }
    }
    return @out;
}

# The line rules: the first line, markers and indexes, and the length.
sub check_file {
    my ($file, $src) = @_;
    # A symbolic link in a layer could stand for any file, of another layer or outside them; what it
    # points at is checked where it lies.
    return [1, 'layer: a symbolic link in a layer stands for a file the checker does not place; keep the file '
               . 'itself here'] if -l $file && layer_of($file) ne '';
    my @covered;
    my @out = scan_code($file, $src, \@covered);
    (my $base = $file) =~ s{.*/}{};
    # A file with CRLF line ends is read by the same lines: the "\r" is no part of a line's text.
    my @lines = map { s/\r\z//r } split /\n/, $src, -1;
    pop @lines if @lines && $lines[-1] eq '';
    push @out, [1, "first-line: the file should open with \"// $base - ...\""]
        unless index($lines[0] // '', "// $base - ") == 0;
    # Code lives in a layer's folder or in a folder named outside them.
    if ($file !~ m{^/}) {
        my ($top) = $file =~ m{^([^/]+)/};
        push @out, [1, defined $top
            ? "layer: $top/ is neither a layer (core, audio, widgets, panels, client) nor outside them (tests, bench, "
              . 'fuzz, tools, assets); name it in scripts/check_style.sh and docs/STYLE.md'
            : 'layer: code at the top of the tree is in no folder; put it in a layer or a folder outside them']
            unless defined $top && (exists $may_include{$top} || $outside{$top});
    }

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

# The run: every file read first, for the namespaces; then each file's findings by line.
my $found = 0;
my %src;
for my $file (@files) {
    my $fh;
    unless (open($fh, '<:raw', $file)) {
        print "$file:1: read: cannot read the file ($!)\n";
        $found++;
        next;
    }
    $src{$file} = do { local $/; <$fh> };
    close $fh;
}
# Namespaces are gathered from the text as it stands, comments included: a name taken from a comment
# only makes "name::strcpy" a finding, which it is anyway wherever the name is a namespace of ours.
my @aliases;
for my $text (values %src) {
    next if index($text, 'namespace') < 0;
    while ($text =~ m{\bnamespace\s+((?:inline\s+)?[A-Za-z_]\w*(?:\s*::\s*(?:inline\s+)?[A-Za-z_]\w*)*)\s*\{}g) {
        $our_namespace{$_} = 1 for grep { $_ ne 'inline' } split /[^A-Za-z0-9_]+/, $1;
    }
    while ($text =~ m{\bnamespace\s+([A-Za-z_]\w*)\s*=\s*(?:::\s*)?([A-Za-z_]\w*)}g) { push @aliases, [$1, $2]; }
}
for (my $more = 1; $more;) {
    $more = 0;
    for my $a (@aliases) {
        next if $our_namespace{$a->[0]} || ($a->[1] ne 'std' && !$our_namespace{$a->[1]});
        $our_namespace{$a->[0]} = $more = 1;
    }
}
# Macros are gathered the same way: one whose body names a program starter (or such a macro) starts a
# program where it is used, one that stands for a literal naming a shell is that literal, and one that
# stands for the level (or its load()) is the level.
my @macros;
for my $text (values %src) {
    next if index($text, 'define') < 0;
    (my $joined = $text) =~ s/\\\r?\n//g;
    $joined =~ s{/\*.*?\*/}{ }gs;
    while ($joined =~ m{^[ \t]*$HASH[ \t]*define[ \t]+([A-Za-z_]\w*)(?:\([^)\n]*\))?([^\n]*)}gm) {
        my ($name, $body) = ($1, $2);
        $body =~ s{^\s+|\s+\z}{}g;
        my ($literal) = $body =~ m{^(?:u8|[uUL])?"([^"\\]*)"\z};
        $shell_macro{$name} = $literal if defined $literal && $literal =~ $shell_literal;
        $level = qr{$level|\Q$name\E} if $body =~ m{^\(?\s*xirr_debug_level\s*(?:\.\s*load\s*\([^()]*\)\s*)?\)?\z};
        push @macros, [$name, $body];
    }
}
for (my $more = 1; $more;) {
    $more = 0;
    for my $m (@macros) {
        next if $m->[0] =~ m{^(?:$spawn)\z} || $m->[1] !~ m{\b(?:$spawn)\b};
        $spawn = qr{$spawn|\Q$m->[0]\E};
        $more = 1;
    }
}
for my $file (@files) {
    next unless defined $src{$file};
    my @out = check_file($file, $src{$file});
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
