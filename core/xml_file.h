// xml_file.h - the small XML dialect of the configuration files: a reader driven element by element by
// its caller, a writer that indents and escapes, both bound to a stdio FILE and to memory.
//
// The dialect: elements without attributes (when they are to be read back), text content and tag names
// of printable ASCII, the entities "&amp;", "&lt;", "&gt;" and numeric references "&#N;" (N decimal,
// 1..255) for every byte outside 32..126, and optional CDATA blocks holding lower-case hexadecimal
// pairs. The reader refuses raw bytes outside 32..126 in a tag or in text; the writer never produces
// them (it writes them as "&#N;"), so everything it writes reads back. Old files, which never hold
// "&#", read exactly as before.
//
// Messages go through xirr_warning with subsystem XIRR_SUB_XML. Readers and writers are used by one
// thread each and cannot be copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One open element on a tag stack. The text is at most 999 characters (longer names are cut); the
// entry is sized to its text. Owned by the reader or writer whose stack holds it.
struct xirr_xml_tag_entry {
    xirr_xml_tag_entry *next;
    char text[1];  // allocated longer
};

// Reader: the caller knows which element comes next and asks for it.
class xirr_xml_reader {
public:
    xirr_xml_reader();
    // The next byte of input as 0..255, or -1 at the end.
    virtual int get_char() = 0;
    // Frees the entries still on the tag stack.
    virtual ~xirr_xml_reader();

    xirr_xml_reader(const xirr_xml_reader &) = delete;
    xirr_xml_reader &operator=(const xirr_xml_reader &) = delete;

    // Checks a declaration line ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", attributes in any
    // order). 1 when it names both a version and an encoding; 0 with one warning otherwise.
    int check_xml_header_string(const char *line);

    // Skips to the next "<" and reads the tag text (entities decoded) into buffer (size bytes, always
    // terminated). 1 for an opening tag, which is pushed on the stack. 0 for a closing tag (popped and
    // compared with the stack, a mismatch logged), at the end of input, or for a refused tag.
    int read_tag(char *buffer, int size);

    // Reads the text content of the open element up to the next "<" into buffer, then its closing tag.
    // 1 on success. 0 when the text was refused (a raw byte outside 32..126): the buffer keeps the raw
    // text, the closing tag is left unread and the element stays open; call skip_data() to pass it.
    int read_data(char *buffer, int size);
    // The same for a number (at most 99 characters). 0 for refused text, or for a non-number (then the
    // closing tag is consumed and *value is unchanged).
    int read_data(int32_t *value);

    // Reads a CDATA block of hexadecimal pairs into buffer (size bytes; never more are stored) and then
    // skips the rest of the enclosing element. The number of bytes decoded, or 0 on failure (bad
    // header, end of input).
    int read_cdata(unsigned char *buffer, int size);

    // Skips the rest of the element whose opening tag is the innermost open one, nested elements
    // included, through its closing tag. Logs and returns early at the end of input or on an unreadable
    // tag.
    void skip_data();
    // Skips to the next "<" (consumed). 1 when found, 0 at the end of input.
    int skip_chunk();

    // Reads one block: up to ">" (tag_mode 1) or "<" (tag_mode 0), the bracket consumed and not stored.
    // At most size - 1 bytes are stored (the rest is read and dropped), the buffer always terminated.
    // 1 with the entities decoded; 0 for NULL buffer, size below 1, the end of input, or a stored byte
    // outside 32..126 (the block is refused and the buffer keeps the raw text).
    int read_block(char *buffer, int size, int tag_mode);
    // Pops the innermost open element and compares its name with text (a closing tag's text, "/"
    // first); a mismatch or an empty stack is logged. The entry is freed either way.
    void pop_stack_entry(const char *text);
    // Decodes the entities in place, left to right, in one pass ("&amp;lt;" becomes "&lt;"). Any other
    // "&" stays and is logged. Cannot fail.
    void compact_string(char *text);

    // Number of open elements. Cannot fail.
    int depth() const { return stack_depth; }
    // Name of the innermost open element, or NULL. Owned by the reader; valid until it is popped.
    const char *current_tag() const { return stack_top ? stack_top->text : nullptr; }

private:
    int next_char();
    void push(const char *text);

    xirr_xml_tag_entry *stack_top;
    int32_t stack_depth;
    // A byte given back to the input (-1: none): the "<" of a closing tag that a refused read_data
    // consumed, so that skip_data() still finds that closing tag.
    int pushed_back;
    // The byte that ended the last block, or -1 when it ended at the end of input.
    int last_block_end;
};

// Reader over a stdio file. The FILE belongs to the caller (opened "rb", closed after the reader is
// gone). A NULL file is logged and reads as an empty input.
class xirr_xml_file_reader : public xirr_xml_reader {
public:
    explicit xirr_xml_file_reader(FILE *file);
    ~xirr_xml_file_reader() override;
    int get_char() override;

private:
    FILE *file;
};

// Writer: indentation by depth, escaping, and a sticky error flag. Every write is checked; once one
// fails, failed() stays 1, so a caller can tell a save that did not reach its file. The write_* calls
// return 1 when everything written so far succeeded, 0 otherwise.
class xirr_xml_writer {
public:
    xirr_xml_writer();
    // Writes a NUL-terminated text unchanged. 1 when all of it was written, 0 otherwise.
    virtual int write_raw(const char *text) = 0;
    // Frees the entries still on the tag stack.
    virtual ~xirr_xml_writer();

    xirr_xml_writer(const xirr_xml_writer &) = delete;
    xirr_xml_writer &operator=(const xirr_xml_writer &) = delete;

    // The declaration line "<?xml version="1.0" encoding="ISO-8859-1"?>" and LF.
    int write_header();
    // Indentation, "<", the escaped name, optionally " " and the attribute text unchanged, ">" and, with
    // newline, LF. Pushes the name and deepens by one. A NULL name is logged and writes nothing.
    int write_tag(const char *name, int newline, const char *attributes = nullptr);
    // The text with "&", "<", ">" and bytes outside 32..126 escaped. NULL is logged.
    int write_string(const char *text);
    // Closes the innermost open element: optional indentation, "</", its escaped name, ">" and LF. A
    // name differing from expected (when not NULL) is logged and closed anyway; an empty stack is logged
    // and writes "</_BOGUS_ENDING_TAG_>".
    int end_tag(const char *expected, int indent);
    // Indentation, "<", the escaped name, optionally " " and the attribute text, " />" and LF. A NULL name
    // is logged (with write_string's message) and writes nothing.
    int write_empty_tag(const char *name, const char *attributes = nullptr);
    // A CDATA block: "<![CDATA[" LF, 32 bytes as 64 lower-case hex digits per line, "]]>" LF.
    int write_cdata(const void *bytes, int count);
    // LF.
    int newline();
    // Two spaces per open element.
    int write_indent();

    // 1 once any write has failed (sticky). Cannot fail.
    int failed() const { return write_error; }
    // Number of open elements (negative after closing more than was opened). Cannot fail.
    int depth() const { return depth_count; }

protected:
    // write_raw with the result recorded in the sticky flag.
    int put(const char *text);
    int put_escaped(const char *text);
    int ok() const { return !write_error; }
    int write_error;

private:
    // What write_tag and write_empty_tag share (xml_file.cpp).
    int write_tag_start(const char *name, const char *attributes, const char *null_message);

    int32_t depth_count;
    xirr_xml_tag_entry *stack_top;
};

// Writer over a stdio file. The FILE belongs to the caller unless close_file() is used. A NULL file is
// logged; such a writer writes nothing and reports failure.
class xirr_xml_file_writer : public xirr_xml_writer {
public:
    explicit xirr_xml_file_writer(FILE *file);
    ~xirr_xml_file_writer() override;
    int write_raw(const char *text) override;

    // Flushes the file. 1 when every write so far, and the flush, succeeded; 0 otherwise (sticky).
    int flush();
    // Flushes and closes the file, which the writer then forgets (the caller must not close it again).
    // 1 when every write, the flush and the close succeeded; 0 otherwise. With no file: 0.
    int close_file();

private:
    FILE *file;
};

// Reader over bytes in memory: count bytes at data, read as they are (NULs included). The bytes are the
// caller's, neither copied nor freed; they must outlive the reader. A NULL data reads as an empty input.
class xirr_xml_memory_reader : public xirr_xml_reader {
public:
    xirr_xml_memory_reader(const char *data, size_t count);
    int get_char() override;

private:
    const unsigned char *data;
    size_t count;
    size_t at = 0;
};

// The most a memory writer holds unless told otherwise: far above any configuration file.
constexpr size_t XIRR_XML_MEMORY_MAX = 64u << 20;

// Writer into a buffer in memory that grows up to max_bytes. A write that would pass the cap, or that
// finds no memory, stores nothing and fails (sticky, as for a file). The buffer is owned by the writer
// and freed with it.
class xirr_xml_memory_writer : public xirr_xml_writer {
public:
    explicit xirr_xml_memory_writer(size_t max_bytes = XIRR_XML_MEMORY_MAX);
    ~xirr_xml_memory_writer() override;
    int write_raw(const char *text) override;

    // What was written, NUL-terminated ("" before anything); valid until the next write or the writer's
    // end. Cannot fail.
    const char *text() const { return buffer ? buffer : ""; }
    // Its length in bytes. Cannot fail.
    size_t size() const { return length; }

private:
    char *buffer = nullptr;  // owned (malloc'd), capacity bytes; NULL before the first write
    size_t length = 0;
    size_t capacity = 0;
    size_t max_bytes;
};
