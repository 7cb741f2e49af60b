// xml_file.cpp - reader and writer of the configuration files' XML dialect, and their stdio bindings.
//
// Index:
//   [tag stack entries]
//   [reader: blocks, entities, tags, data, CDATA, skipping]
//   [reader: declaration line check]
//   [writer]
//   [stdio bindings]
//   [memory bindings]
#include "xml_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "fixed_string.h"
#include "words.h"

// Tag names longer than this are cut when an entry is made, so a 1200-character name is kept as
// its first 999 characters on either stack.
#define XML_TAG_MAX 999    // characters kept of a tag name on a stack
// Room for a closing tag read by read_data and skip_data: XML_TAG_MAX characters and the NUL,
// matching what an entry can hold.
#define XML_TAG_BUFFER 1000

// ---- [tag stack entries] ------------------------------------------------------------------------

// Entry sized to its text (cut at XML_TAG_MAX), or NULL when memory is out.
static xirr_xml_tag_entry *tag_entry_new(const char *text, xirr_xml_tag_entry *next)
{
    size_t n = strlen(text);
    if (n > XML_TAG_MAX) n = XML_TAG_MAX;
    // The struct already carries one byte of text, so adding n leaves room for n characters and
    // the terminating NUL.
    xirr_xml_tag_entry *e = (xirr_xml_tag_entry *)malloc(sizeof(xirr_xml_tag_entry) + n);
    if (!e) return nullptr;
    memcpy(e->text, text, n);
    e->text[n] = 0;
    e->next = next;
    return e;
}

// Saves each entry's next before freeing it, walking from the innermost entry outwards; a NULL top
// frees nothing.
static void tag_stack_free(xirr_xml_tag_entry *top)
{
    while (top) {
        xirr_xml_tag_entry *next = top->next;
        free(top);
        top = next;
    }
}

// ---- [reader: blocks, entities, tags, data, CDATA, skipping] ------------------------------------

xirr_xml_reader::xirr_xml_reader() : stack_top(nullptr), stack_depth(0), pushed_back(-1), last_block_end(-1) {}

xirr_xml_reader::~xirr_xml_reader()
{
    tag_stack_free(stack_top);
    stack_top = nullptr;
}

int xirr_xml_reader::next_char()
{
    // A byte given back by push-back is returned once, before input resumes; there is room for
    // only one such byte.
    if (pushed_back >= 0) {
        int c = pushed_back;
        pushed_back = -1;
        return c;
    }
    return get_char();
}

void xirr_xml_reader::push(const char *text)
{
    xirr_xml_tag_entry *e = tag_entry_new(text, stack_top);
    if (!e) {
        // Keep the depth honest even without memory: an empty name still balances its closing tag.
        xirr_warning("Error in xirr_xml_reader::read_tag(), out of memory for tag stack.", XIRR_WARN_RESOURCE,
                     XIRR_SUB_XML);
        e = tag_entry_new("", stack_top);
        if (!e) return;
    }
    stack_top = e;
    // Depth counts only entries really pushed: when both allocations fail, neither changes, so
    // depth and stack still agree.
    stack_depth++;
}

// The longest escaped form of one byte ("&#255;"): a text of n bytes is at most n times this when
// written, so a block keeps that many raw bytes for an n-byte buffer and still decodes all of it.
#define XML_ESCAPE_MAX 6
// A block whose raw room fits here uses the stack; larger ones take heap memory. For example, size
// 1000 needs 6001 bytes (stack), size 1400 needs 8401 (heap).
#define XML_RAW_STACK 8192

// The readers' check of their destination: 1 when buffer is set and holds at least one byte; 0 with the
// warning "Error in xirr_xml_reader::" who ", NULL dest?" (or ", dest is too small?") otherwise.
static int dest_usable(const void *buffer, int size, const char *who)
{
    // The NULL check comes first, so a NULL buffer is reported as NULL even when size is also
    // below 1.
    const char *fault = !buffer ? ", NULL dest?" : size < 1 ? ", dest is too small?" : nullptr;
    if (!fault) return 1;
    xirr_fixed_string msg("Error in xirr_xml_reader::");
    msg.append(who);
    msg.append(fault);
    xirr_warning(msg.text, XIRR_WARN_MISUSE, XIRR_SUB_XML);
    return 0;
}

int xirr_xml_reader::read_block(char *buffer, int size, int tag_mode)
{
    if (!dest_usable(buffer, size, "read_block()")) return 0;
    // Raw bytes are kept up to the escaped length of a full buffer, decoded, and only then cut to
    // size - 1: a value the writer wrote at its field's full length comes back whole however many of
    // its bytes were escaped. Any entity that starts inside the kept raw bytes ends inside them too.
    int64_t raw_cap64 = (int64_t)(size - 1) * XML_ESCAPE_MAX + XML_ESCAPE_MAX;
    // Raw room is size times XML_ESCAPE_MAX (size 100 gives 600), clamped so that raw_cap + 1
    // still fits an int.
    int raw_cap = raw_cap64 > INT32_MAX - 1 ? INT32_MAX - 1 : (int)raw_cap64;
    char stack_raw[XML_RAW_STACK];
    char *raw = stack_raw;
    if (raw_cap + 1 > XML_RAW_STACK) {
        raw = (char *)malloc((size_t)raw_cap + 1);
        if (!raw) {
            // Without the room, read as many raw bytes as the buffer holds.
            raw = buffer;
            raw_cap = size - 1;
        }
    }
    int stored = 0;
    int refused = 0;
    int ended = 0;
    // Reset first so that a block cut by the end of input reports -1, which read_data uses to
    // decide whether a "<" must be given back.
    last_block_end = -1;
    for (;;) {
        int c = next_char();
        // ended stays 0, so the block is returned undecoded and the call gives 0.
        if (c < 0) {
            xirr_warning("Warning in xirr_xml_reader::read_block(), file corruption - got EOF before trailing bracket.",
                         XIRR_WARN_MALFORMED, XIRR_SUB_XML);
            break;
        }
        if (tag_mode) {
            if (c == '>') {
                last_block_end = c;
                ended = 1;
                break;
            }
            // A "<" inside a tag still ends the block as ended; last_block_end records which
            // bracket stopped it.
            if (c == '<') {
                xirr_warning("Warning in xirr_xml_reader::read_block(), got second open bracket?", XIRR_WARN_MALFORMED,
                             XIRR_SUB_XML);
                last_block_end = c;
                ended = 1;
                break;
            }
        } else {
            if (c == '<') {
                last_block_end = c;
                ended = 1;
                break;
            }
            if (c == '>') {
                xirr_warning("Warning in xirr_xml_reader::read_block(), got second closing bracket?",
                             XIRR_WARN_MALFORMED, XIRR_SUB_XML);
                last_block_end = c;
                ended = 1;
                break;
            }
        }
        // Bytes beyond raw_cap are consumed and dropped; only kept bytes are checked, so a bad
        // byte past the cut does not refuse the block.
        if (stored < raw_cap) {
            raw[stored++] = (char)c;
            // Refusal covers TAB, LF and CR as well, so any multi-line text is refused.
            if (c < 32 || c > 126) refused = 1;
        }
    }
    raw[stored] = 0;
    // A refused block (or one cut by the end of input) leaves the raw text in the buffer.
    if (ended && !refused) compact_string(raw);
    // When raw is a separate buffer, the decoded text is cut to size - 1; with size 4, "abcdef"
    // arrives as "abc".
    if (raw != buffer) {
        size_t n = strlen(raw);
        if (n > (size_t)(size - 1)) n = (size_t)(size - 1);
        memcpy(buffer, raw, n);
        buffer[n] = 0;
        // Only heap memory is freed; the stack array and the caller's buffer are not.
        if (raw != stack_raw) free(raw);
    }
    if (!ended || refused) return 0;
    return 1;
}

// "&#N;" with N decimal 1..255: the byte, and the length of the reference through ";". 0 otherwise.
static int numeric_reference(const char *p, int *byte_out)
{
    if (p[0] != '&' || p[1] != '#') return 0;
    int value = 0;
    int i = 2;
    // The i < 5 bound allows at most three digits: "&#65;" gives 65 and length 5, while "&#0065;"
    // stops at its fourth digit, which is not ";", and is rejected.
    while (p[i] >= '0' && p[i] <= '9' && i < 5) {
        value = value * 10 + (p[i] - '0');
        i++;
    }
    // Zero is refused, so a reference never yields a NUL that would cut the text.
    if (i == 2 || p[i] != ';' || value < 1 || value > 255) return 0;
    *byte_out = value;
    return i + 1;
}

void xirr_xml_reader::compact_string(char *text)
{
    if (!text) return;
    char *w = text;
    const char *r = text;
    while (*r) {
        if (*r != '&') {
            *w++ = *r++;
            continue;
        }
        int byte = 0;
        int n = 0;
        if (!strncmp(r, "&lt;", 4)) {
            *w++ = '<';
            r += 4;
        } else if (!strncmp(r, "&gt;", 4)) {
            *w++ = '>';
            r += 4;
        } else if (!strncmp(r, "&amp;", 5)) {
            *w++ = '&';
            r += 5;
        } else if ((n = numeric_reference(r, &byte)) > 0) {
            *w++ = (char)byte;
            r += n;
        } else {
            xirr_warning("Warning in xirr_xml_reader::compact_string(), unknown '&' conversion found?",
                         XIRR_WARN_MALFORMED, XIRR_SUB_XML);
            *w++ = *r++;
        }
    }
    *w = 0;
}

void xirr_xml_reader::pop_stack_entry(const char *text)
{
    if (!text) text = "";
    // A text without "/" is still compared whole against the stack after the warning.
    if (text[0] != '/') {
        xirr_fixed_string msg("Warning in xirr_xml_reader::pop_stack_entry() - got bad closing tag '");
        msg.append(text);
        msg.append("'?");
        xirr_warning(msg.text, XIRR_WARN_MALFORMED, XIRR_SUB_XML);
    } else {
        text++;
    }
    xirr_xml_tag_entry *e = stack_top;
    if (!e || strcmp(e->text, text) != 0) {
        xirr_fixed_string msg("Warning in xirr_xml_reader::pop_stack_entry() - popped tag '");
        msg.append(text);
        msg.append("' did not match expected tag '");
        msg.append(e ? e->text : "(null)");
        msg.append("'.");
        xirr_warning(msg.text, XIRR_WARN_MALFORMED, XIRR_SUB_XML);
    }
    // The innermost entry is popped even on a mismatch, so the depth still drops by one per
    // closing tag.
    if (e) {
        stack_top = e->next;
        stack_depth--;
        free(e);
    }
}

int xirr_xml_reader::read_tag(char *buffer, int size)
{
    if (!dest_usable(buffer, size, "read_tag()")) return 0;
    int c;
    do {
        c = next_char();
        // End of input leaves an empty buffer and does not touch the stack.
        if (c < 0) {
            buffer[0] = 0;
            return 0;
        }
    } while (c != '<');
    // A refused or unterminated tag is neither pushed nor popped.
    if (!read_block(buffer, size, 1)) return 0;
    if (buffer[0] != '/') {
        push(buffer);
        return 1;
    }
    // A closing tag gives 0, so a caller looping over child elements stops at its parent's closing
    // tag, which is popped here.
    pop_stack_entry(buffer);
    return 0;
}

int xirr_xml_reader::read_data(char *buffer, int size)
{
    if (!dest_usable(buffer, size, "read_data(char[])")) return 0;
    if (!read_block(buffer, size, 0)) {
        // The closing tag stays unread: give its "<" back so skip_data() meets it.
        if (last_block_end == '<') pushed_back = '<';
        return 0;
    }
    char closing[XML_TAG_BUFFER];
    // The closing block's result is not checked; pop_stack_entry logs when its text is not the
    // open element's "/" name.
    read_block(closing, (int)sizeof(closing), 1);
    pop_stack_entry(closing);
    return 1;
}

int xirr_xml_reader::read_data(int32_t *value)
{
    if (!value) {
        xirr_warning("Error in xirr_xml_reader::read_data(int), NULL dest?", XIRR_WARN_MISUSE, XIRR_SUB_XML);
        return 0;
    }
    // 100 bytes, so at most 99 characters of the number are kept.
    char text[100];
    if (!read_block(text, (int)sizeof(text), 0)) {
        if (last_block_end == '<') pushed_back = '<';
        return 0;
    }
    int32_t number = 0;
    int ok = is_number(text, &number);
    if (!ok) {
        xirr_fixed_string msg("Warning in xirr_xml_reader::read_data(int) - got non-number'");
        msg.append(text);
        msg.append("'.");
        xirr_warning(msg.text, XIRR_WARN_MALFORMED, XIRR_SUB_XML);
    } else {
        *value = number;
    }
    // The closing tag is read even for a non-number, so the element is closed and only *value is
    // left unchanged.
    char closing[XML_TAG_BUFFER];
    read_block(closing, (int)sizeof(closing), 1);
    pop_stack_entry(closing);
    return ok ? 1 : 0;
}

int xirr_xml_reader::read_cdata(unsigned char *buffer, int size)
{
    if (!dest_usable(buffer, size, "read_cdata()")) return 0;
    int c;
    do {
        c = next_char();
        if (c < 0) return 0;
    } while (c != '<');
    // The whole header is compared whatever the buffer size.
    static const char header[] = "![CDATA[";
    // All eight header characters are read, so a short buffer never changes how much of the header
    // is consumed.
    for (int i = 0; i < 8; i++) {
        c = next_char();
        if (c != (unsigned char)header[i]) {
            xirr_warning("Warning in xirr_xml_reader::read_cdata(), did not get ![CDATA[ header.", XIRR_WARN_MALFORMED,
                         XIRR_SUB_XML);
            return 0;
        }
    }
    int count = 0;
    // Holds the first digit of a hexadecimal pair, or -1 between pairs; an odd trailing digit is
    // dropped.
    int high = -1;
    for (;;) {
        c = next_char();
        if (c < 0) return 0;
        // The ">" of "]]>" ends the data (the "]" characters are not hex digits), then skip_data()
        // consumes the enclosing element's closing tag.
        if (c == '<' || c == '>') {
            if (c == '<') pushed_back = '<';  // the closing tag of the element, for skip_data()
            skip_data();
            return count;
        }
        int v = xirr_hex_digit_value(c);
        // Line ends and any other non-digit between pairs are skipped.
        if (v < 0) continue;
        if (high < 0) {
            high = v;
            continue;
        }
        // A pair "4f" becomes 4 * 16 + 15 = 79.
        buffer[count++] = (unsigned char)(high * 16 + v);
        high = -1;
        // Once the buffer is full, the rest of the block and of the element is skipped, so never
        // more than size bytes are stored.
        if (count >= size) {
            skip_data();
            return count;
        }
    }
}

int xirr_xml_reader::skip_chunk()
{
    for (;;) {
        int c = next_char();
        if (c < 0) return 0;
        if (c == '<') return 1;
        // A stray ">" is logged and passed over; the search goes on to the next "<".
        if (c == '>')
            xirr_warning("Warning in xirr_xml_reader::skip_chunk(), got closing bracket?", XIRR_WARN_MALFORMED,
                         XIRR_SUB_XML);
    }
}

void xirr_xml_reader::skip_data()
{
    if (!stack_top) {
        xirr_warning("Error in xirr_xml_reader::skip_data() - you must read at least the opening tag before skipping data.",
                     XIRR_WARN_MISUSE, XIRR_SUB_XML);
        return;
    }
    // Compared by depth: the element is done when the stack drops below the depth it had here.
    int32_t start_depth = stack_depth;
    char block[XML_TAG_BUFFER];
    for (;;) {
        int c = next_char();
        if (c < 0) {
            xirr_warning("Warning in xirr_xml_reader::skip_data() - unable to read chunk?", XIRR_WARN_MALFORMED,
                         XIRR_SUB_XML);
            return;
        }
        if (c == '>') {
            xirr_warning("Warning in xirr_xml_reader::skip_chunk(), got closing bracket?", XIRR_WARN_MALFORMED,
                         XIRR_SUB_XML);
            continue;
        }
        if (c != '<') continue;
        // Blocks are read as tags, so text between tags is passed over without being stored.
        if (!read_block(block, (int)sizeof(block), 1)) {
            // A CDATA block holds line ends, which a block refuses; it is still a "!" tag and skipped.
            if (last_block_end == '>' && block[0] == '!') continue;
            xirr_warning("Warning in xirr_xml_reader::skip_data() - unable to read block?", XIRR_WARN_MALFORMED,
                         XIRR_SUB_XML);
            return;
        }
        // Tags starting with "!" are neither pushed nor popped.
        if (block[0] == '!') continue;
        if (block[0] != '/') {
            push(block);
            continue;
        }
        pop_stack_entry(block);
        if (stack_depth < start_depth) return;
    }
}

// ---- [reader: declaration line check] -----------------------------------------------------------

static void header_warning(const char *tail)
{
    xirr_fixed_string msg("Warning in xirr_xml_reader::check_xml_header_string(), ");
    msg.append(tail);
    xirr_warning(msg.text, XIRR_WARN_HANDSHAKE, XIRR_SUB_XML);
}

// The end of the line is NUL, LF or CR, so scanning never runs past the string.
static int header_line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }

static const char *skip_spaces(const char *p)
{
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

// Parses name = "value" at p for the attribute name (given without its texts' common part in messages).
// Returns the position after the closing quote, or NULL after one warning.
static const char *header_attribute(const char *p, const char *name)
{
    // The caller has already matched the name; parsing starts just after it.
    p = skip_spaces(p + strlen(name));
    xirr_fixed_string tail;
    if (*p != '=') {
        tail.appendf("'%s' tag found, but no %s.", name, name);
        header_warning(tail.text);
        return nullptr;
    }
    p = skip_spaces(p + 1);
    if (*p != '"') {
        tail.appendf("'%s' tag found, but no opening %s quote.", name, name);
        header_warning(tail.text);
        return nullptr;
    }
    p++;
    while (!header_line_end(*p) && *p != '"') p++;
    if (*p != '"') {
        tail.appendf("'%s' tag found, but no closing %s quote.", name, name);
        header_warning(tail.text);
        return nullptr;
    }
    return p + 1;
}

int xirr_xml_reader::check_xml_header_string(const char *line)
{
    if (!line || !is_same_word(line, "<?xml")) {
        header_warning("missing opening '<?xml' tag.");
        return 0;
    }
    const char *p = line;
    while (!header_line_end(*p) && *p != ' ' && *p != '\t') p++;
    int got_version = 0;
    int got_encoding = 0;
    for (;;) {
        p = skip_spaces(p);
        // Attributes end at "?>" or at the end of the line; nothing after "?>" is looked at.
        if (header_line_end(*p) || !strncmp(p, "?>", 2)) break;
        if (!strncmp(p, "version", 7)) {
            p = header_attribute(p, "version");
            got_version = 1;
        } else if (!strncmp(p, "encoding", 8)) {
            p = header_attribute(p, "encoding");
            got_encoding = 1;
        } else {
            header_warning("unknown tag found.");
            return 0;
        }
        // header_attribute has already warned, so exactly one warning is given.
        if (!p) return 0;
    }
    // `<?xml version="1.0"?>` reaches the encoding check and gives "didn't get encoding."
    if (!got_version && !got_encoding) {
        header_warning("didn't get either version or encoding.");
        return 0;
    }
    if (!got_encoding) {
        header_warning("didn't get encoding.");
        return 0;
    }
    if (!got_version) {
        header_warning("didn't get version.");
        return 0;
    }
    return 1;
}

// ---- [writer] -----------------------------------------------------------------------------------

xirr_xml_writer::xirr_xml_writer() : write_error(0), depth_count(0), stack_top(nullptr) {}

xirr_xml_writer::~xirr_xml_writer()
{
    tag_stack_free(stack_top);
    stack_top = nullptr;
}

int xirr_xml_writer::put(const char *text)
{
    // Later writes are still attempted after a failure, but the flag never clears, so ok() stays
    // 0.
    if (!write_raw(text)) write_error = 1;
    return ok();
}

// Escapes in runs: plain bytes are gathered in a local buffer and written together, so a long value
// costs a few writes, not one per byte.
int xirr_xml_writer::put_escaped(const char *text)
{
    // 511 plain bytes and a NUL; a fuller run is flushed first.
    char run[512];
    int n = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        const char *entity = nullptr;
        char numeric[8];
        unsigned c = *p;
        if (c == '&')
            entity = "&amp;";
        else if (c == '<')
            entity = "&lt;";
        else if (c == '>')
            entity = "&gt;";
        else if (c < 32 || c > 126) {
            // Bytes the reader refuses travel as "&#N;".
            int k = 0;
            numeric[k++] = '&';
            numeric[k++] = '#';
            // Digits are written without leading zeros: byte 9 becomes "&#9;", byte 100 "&#100;",
            // byte 200 "&#200;".
            if (c >= 100) numeric[k++] = (char)('0' + c / 100);
            if (c >= 10) numeric[k++] = (char)('0' + (c / 10) % 10);
            numeric[k++] = (char)('0' + c % 10);
            numeric[k++] = ';';
            numeric[k] = 0;
            entity = numeric;
        }
        // The pending run is written before an entity so the output keeps the input's order.
        if (entity || n >= (int)sizeof(run) - 1) {
            if (n > 0) {
                run[n] = 0;
                put(run);
                n = 0;
            }
        }
        if (entity)
            put(entity);
        else
            run[n++] = (char)c;
    }
    if (n > 0) {
        run[n] = 0;
        put(run);
    }
    return ok();
}

int xirr_xml_writer::write_indent()
{
    // Depth 3 gives six spaces; a depth of zero or below gives none.
    for (int32_t i = 0; i < depth_count; i++) put("  ");
    return ok();
}

int xirr_xml_writer::newline() { return put("\n"); }

int xirr_xml_writer::write_header() { return put("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"); }

int xirr_xml_writer::write_tag(const char *name, int newline_flag, const char *attributes)
{
    if (!name) {
        xirr_warning("Error in xirr_xml_writer::write_tag(), NULL tag.\n", XIRR_WARN_MISUSE, XIRR_SUB_XML);
        return 0;
    }
    write_indent();
    put("<");
    put_escaped(name);
    if (attributes) {
        put(" ");
        put(attributes);
    }
    put(">");
    if (newline_flag) put("\n");
    // The name is stored unescaped and escaped again when end_tag writes it, so both tags carry
    // the same text.
    xirr_xml_tag_entry *e = tag_entry_new(name, stack_top);
    if (!e) {
        // Without the entry the closing tag cannot be written right: the save is spoilt.
        xirr_warning("Error in xirr_xml_writer::write_tag(), out of memory for tag stack.", XIRR_WARN_RESOURCE,
                     XIRR_SUB_XML);
        write_error = 1;
    } else {
        stack_top = e;
    }
    // The depth grows even when the entry could not be made, so depth() and the stack can differ
    // after an allocation failure.
    depth_count++;
    return ok();
}

int xirr_xml_writer::write_string(const char *text)
{
    if (!text) {
        xirr_warning("Error in xirr_xml_writer::write_string(), NULL data.\n", XIRR_WARN_MISUSE, XIRR_SUB_XML);
        return 0;
    }
    return put_escaped(text);
}

int xirr_xml_writer::end_tag(const char *expected, int indent)
{
    // Decremented first, so a closing tag is indented like its opening tag: closing a child of the
    // root goes from depth 2 to 1, giving two spaces.
    depth_count--;
    // With indent 0, as after a tag written without a newline, "</name>" follows its text on the
    // same line.
    if (indent && depth_count >= 1) write_indent();
    put("</");
    xirr_xml_tag_entry *e = stack_top;
    if (!e) {
        xirr_warning("Error in xirr_xml_writer::end_tag(), tag stack empty.\n", XIRR_WARN_MISUSE, XIRR_SUB_XML);
        put("_BOGUS_ENDING_TAG_");
    } else {
        stack_top = e->next;
        if (expected && strcmp(expected, e->text) != 0)
            xirr_warning("Warning in xirr_xml_writer::end_tag(), tried to close wrong tag.\n", XIRR_WARN_MALFORMED,
                         XIRR_SUB_XML);
        // The name written comes from the stack, not from expected, so the output stays balanced
        // even after a mismatch.
        put_escaped(e->text);
        free(e);
    }
    put(">\n");
    return ok();
}

int xirr_xml_writer::write_empty_tag(const char *name, const char *attributes)
{
    if (!name) {
        xirr_warning("Error in xirr_xml_writer::write_string(), NULL data.\n", XIRR_WARN_MISUSE, XIRR_SUB_XML);
        return 0;
    }
    // No entry is pushed and the depth stays the same, since the element closes itself.
    write_indent();
    put("<");
    put_escaped(name);
    if (attributes) {
        put(" ");
        put(attributes);
    }
    put(" />\n");
    return ok();
}

int xirr_xml_writer::write_cdata(const void *bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    const unsigned char *b = (const unsigned char *)bytes;
    put("<![CDATA[\n");
    if (!b) count = 0;
    // One line of 64 hexadecimal digits, a LF and a NUL.
    char line[32 * 2 + 2];
    int n = 0;
    for (int i = 0; i < count; i++) {
        line[n++] = digits[b[i] >> 4];
        line[n++] = digits[b[i] & 15];
        // With 40 bytes, a full line of 64 digits follows byte 32 and a line of 16 digits follows
        // byte 40; a count of zero or below writes only the header and the trailer.
        if ((i + 1) % 32 == 0 || i + 1 == count) {
            line[n++] = '\n';
            line[n] = 0;
            put(line);
            n = 0;
        }
    }
    put("]]>\n");
    return ok();
}

// ---- [stdio bindings] ---------------------------------------------------------------------------

xirr_xml_file_reader::xirr_xml_file_reader(FILE *f) : file(f)
{
    if (!f)
        xirr_warning("Error in xirr_xml_file_reader::xirr_xml_file_reader(), NULL file handle.", XIRR_WARN_RESOURCE,
                     XIRR_SUB_XML);
}

xirr_xml_file_reader::~xirr_xml_file_reader() { file = nullptr; }

int xirr_xml_file_reader::get_char()
{
    if (!file) return -1;
    int c = fgetc(file);
    // fgetc returns bytes as unsigned char values, so results are 0..255, or -1 at the end of the
    // file or on a read error.
    return c == EOF ? -1 : c;
}

xirr_xml_file_writer::xirr_xml_file_writer(FILE *f) : file(f)
{
    if (!f)
        xirr_warning("Error in xirr_xml_file_writer::xirr_xml_file_writer(), NULL file handle.\n", XIRR_WARN_RESOURCE,
                     XIRR_SUB_XML);
}

xirr_xml_file_writer::~xirr_xml_file_writer() { file = nullptr; }

int xirr_xml_file_writer::write_raw(const char *text)
{
    if (!file || !text) return 0;
    // fputs returns a non-negative value on success, so any error gives 0 and put marks the writer
    // failed.
    return fputs(text, file) >= 0;
}

int xirr_xml_file_writer::flush()
{
    // ferror also catches errors from earlier buffered writes that fputs did not report.
    if (!file || fflush(file) != 0 || ferror(file)) write_error = 1;
    return ok();
}

int xirr_xml_file_writer::close_file()
{
    if (!file) {
        write_error = 1;
        return 0;
    }
    flush();
    if (fclose(file) != 0) write_error = 1;
    // The stream is forgotten even when fclose fails, since fclose disassociates the stream either
    // way; the writer never closes it twice.
    file = nullptr;
    return ok();
}

// ---- [memory bindings] --------------------------------------------------------------------------

xirr_xml_memory_reader::xirr_xml_memory_reader(const char *d, size_t n)
    : data((const unsigned char *)d), count(d ? n : 0)
{
}

// Bytes are read as unsigned, so a NUL byte reads as 0 and not as the end of input.
int xirr_xml_memory_reader::get_char() { return at < count ? data[at++] : -1; }

xirr_xml_memory_writer::xirr_xml_memory_writer(size_t max) : max_bytes(max) {}

xirr_xml_memory_writer::~xirr_xml_memory_writer() { free(buffer); }

int xirr_xml_memory_writer::write_raw(const char *text)
{
    if (!text) return 0;
    size_t n = strlen(text);
    // Compared as a subtraction so that length + n cannot overflow; length never exceeds
    // max_bytes.
    if (n > max_bytes - length) {
        xirr_warning("Error in xirr_xml_memory_writer::write_raw(), the text passes the writer's cap.\n",
                     XIRR_WARN_RESOURCE, XIRR_SUB_XML);
        return 0;
    }
    if (length + n + 1 > capacity) {
        // Capacity starts at 256 and doubles: length 250 plus 10 bytes needs 261, so it grows to
        // 512.
        size_t want = capacity ? capacity : 256;
        while (want < length + n + 1) want *= 2;
        char *grown = (char *)realloc(buffer, want);
        // realloc keeps the old buffer on failure, so the text written so far stays intact.
        if (!grown) {
            xirr_warning("Error in xirr_xml_memory_writer::write_raw(), out of memory.\n", XIRR_WARN_RESOURCE,
                         XIRR_SUB_XML);
            return 0;
        }
        buffer = grown;
        capacity = want;
    }
    // The NUL is copied too, so text() is always terminated; length does not count it.
    memcpy(buffer + length, text, n + 1);
    length += n;
    return 1;
}
