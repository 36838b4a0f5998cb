# Reads files of src/ as the preprocessor lexes them, every branch of every conditional alike, and
# prints one record for each directive that a build's configuration could turn on or off, or that
# would let one:
#   file<TAB>line<TAB>conditional<TAB>header<TAB>condition line<TAB>condition
#     an include (#include, #include_next, #import) inside a conditional other than the platform
#     choice (a condition made only of the macros in `platform`, "defined", "!", "&&", "||" and
#     parentheses) or a header's guard; the condition is the innermost such one, as written;
#   file<TAB>line<TAB>macro<TAB>name<TAB>-<TAB>-
#     an include whose header is a macro's expansion, which a definition under a condition (or on
#     the command line) could change;
#   file<TAB>line<TAB>system<TAB>name<TAB>-<TAB>define|undef
#     a #define or #undef of a macro in `systems` (the macros that name a system): under a
#     condition, it would move a build to the other side of the platform choice;
#   file<TAB>line<TAB>guard<TAB>name<TAB>guard name<TAB>build|compiler|form
#     a header's guard named other than after its path (guard name), or by a macro that the build
#     (`build`) or the compiler (`compiler`) defines, which would leave out what it holds;
#   file<TAB>line<TAB>guard_define<TAB>name<TAB>guarded file<TAB>define|undef
#     a #define or #undef of the guard of a file it reads anywhere but in that guard: under a
#     condition, it would decide whether a build reads the file;
#   file<TAB>line<TAB>prefix<TAB>name<TAB>-<TAB>-
#     a #define of a raw string's prefix (R, u8R, uR, UR, LR): GCC takes an identifier right after a
#     literal's closing quote for its suffix only while no macro bears its name, so the macro would
#     open a raw string where this reader reads a suffix;
#   file<TAB>line<TAB>header_name<TAB>name<TAB>comment|string<TAB>-
#     a header name in angle brackets right after "(" in an #if or #elif (__has_include, however
#     spelt) that holds "/*" or a quote: where the compiler evaluates the condition it reads a
#     header name, where it skips it a comment or a string that may run on over later lines.
# The lexing follows the compiler's: lines joined where a backslash (and blanks) ends them, comments
# (a block comment before '#' keeps the line a directive's, and one inside a directive carries it
# to the line where the comment ends), string and character literals, raw strings (inside them the
# compiler undoes the joining, so they are read from the lines as written), header names after
# #include and in "__has_include(", numbers (with their digit separators), and '#' or "%:" first
# on a line.
# A header's guard is "#ifndef X" (or "#if !defined X") with nothing before it, "#define X" as the
# next directive, no #else or #elif, and nothing after its "#endif"; X is "ORVEL_" and the file's
# path below src/ in capitals, each other character "_" (src/support/text.h: ORVEL_SUPPORT_TEXT_H),
# and only that guard defines it. Every configuration reads what it holds.
# Expects `platform` (the platform macros), `systems` (the macros that name a system), `build` and
# `compiler` (the macros the build and the compiler define), each apart by spaces.
BEGIN {
  OFS = "\t"
  # A carriage return ends a line for the compiler as a line feed does, alone or before one.
  RS = "\r\n|\r|\n"
  nul = sprintf("%c", 0)
  split(platform, names, " ")
  for (i in names) platform_macro[names[i]] = 1
  split(systems, names, " ")
  for (i in names) system_macro[names[i]] = 1
  split(build, names, " ")
  for (i in names) build_macro[names[i]] = 1
  split(compiler, names, " ")
  for (i in names) compiler_macro[names[i]] = 1
  for (i = 1; i < ARGC; i++) guard_file[guard_name(ARGV[i])] = ARGV[i]
  file = ""
}

FNR == 1 {
  if (file != "") finish()
  file = FILENAME
  logical = ""
  raw = ""
  splices = 0
  first = 0
  lines = 0
}

{
  text = $0
  # The compiler takes a NUL byte for a blank, and skips a byte order mark that opens the file.
  gsub(nul, " ", text)
  if (FNR == 1) sub(/^\357\273\277/, "", text)
  if (logical == "") first = FNR
  # A backslash, maybe blanks after it, then the line's end: the next line continues this one.
  if (match(text, /\\[ \t\f\v]*$/)) {
    logical = logical substr(text, 1, RSTART - 1)
    # Where the join is and what it took out, for raw strings, which the compiler reads unjoined.
    splices++
    splice_at[lines + 1, splices] = length(logical)
    splice_length[lines + 1, splices] = length(text) - RSTART + 2
    raw = raw text "\n"
    next
  }
  lines++
  line_text[lines] = logical text
  line_raw[lines] = raw text
  line_splices[lines] = splices
  line_number[lines] = first
  logical = ""
  raw = ""
  splices = 0
}

END {
  if (file != "") finish()
}

function finish() {
  if (logical != "") {
    lines++
    line_text[lines] = logical
    line_raw[lines] = raw
    line_splices[lines] = splices
    line_number[lines] = first
  }
  lex()
  report()
}

# ---- lexing -------------------------------------------------------------------------------------
function lex(  k, s, r, n, p, c, two, word, rest, end, at_start, in_block, in_raw, raw_from, q) {
  frames = 0
  records = 0
  directives = 0
  seen = 0  # anything but blanks and comments so far
  guard_frame = 0
  in_block = 0
  in_raw = ""
  at_start = 1
  for (k = 1; k <= lines; k++) {
    s = line_text[k]
    r = line_raw[k]
    n = length(s)
    p = 1
    raw_from = 1
    if (!in_block && in_raw == "") {
      at_start = 1
      directive = 0
      dtext = ""
    }
    while (p <= n) {
      if (in_block) {
        end = index(substr(s, p), "*/")
        if (!end) { p = n + 1; break }
        p += end + 1
        in_block = 0
        if (directive) dtext = dtext " "
        continue
      }
      if (in_raw != "") {
        # Searched in the lines as written: a backslash that ends a line inside the string stays.
        end = index(substr(r, raw_from), in_raw)
        if (!end) { p = n + 1; break }
        end = suffix_end(s, logical_position(k, raw_from + end - 1 + length(in_raw)))
        if (directive) dtext = dtext substr(s, p, end - p)
        p = end
        in_raw = ""
        continue
      }
      c = substr(s, p, 1)
      two = substr(s, p, 2)
      if (c ~ /[ \t\f\v]/) {
        if (directive) dtext = dtext " "
        p++
        continue
      }
      if (two == "//") { p = n + 1; break }
      if (two == "/*") {
        in_block = 1
        p += 2
        continue
      }
      if (at_start && (c == "#" || two == "%:")) {
        directive = 1
        directive_line = line_number[k]
        dtext = ""
        at_start = 0
        p += (c == "#") ? 1 : 2
        continue
      }
      at_start = 0
      if (!directive) seen = 1
      # A header name: comments and literals do not start inside it.
      if (c == "<" && directive && header_name_follows(dtext)) {
        end = index(substr(s, p + 1), ">")
        if (end) {
          word = substr(s, p, end + 1)
          if (dtext !~ /^ *(include|include_next|import) *$/) condition_header(word)
          dtext = dtext word
          p += end + 1
          continue
        }
      }
      if (c == "\"" || c == "'") {
        end = suffix_end(s, literal_end(s, p, c))
        if (directive) dtext = dtext substr(s, p, end - p)
        p = end
        continue
      }
      if (c ~ /[0-9]/ || (c == "." && substr(s, p + 1, 1) ~ /[0-9]/)) {
        end = number_end(s, p)
        if (directive) dtext = dtext substr(s, p, end - p)
        p = end
        continue
      }
      if (c ~ /[A-Za-z_$]/ || c > "\177") {
        end = p
        while (end <= n && (substr(s, end, 1) ~ /[A-Za-z0-9_$]/ || substr(s, end, 1) > "\177"))
          end++
        word = substr(s, p, end - p)
        if (directive) dtext = dtext word
        p = end
        if (substr(s, p, 1) == "\"" && word ~ /^(R|u8R|uR|UR|LR)$/) {
          # R"delimiter( ... )delimiter", its delimiter read from the lines as written too.
          q = raw_position(k, p)
          rest = substr(r, q + 1, 17)
          if (match(rest, /^[^ ()\\\t\f\v\n]*\(/) && RLENGTH <= 17) {
            in_raw = ")" substr(rest, 1, RLENGTH - 1) "\""
            raw_from = q + RLENGTH + 1
            end = logical_position(k, raw_from)
            if (directive) dtext = dtext substr(s, p, end - p)
            p = end
          }
        }
        continue
      }
      if (directive) dtext = dtext c
      p++
    }
    if (directive && !in_block && in_raw == "") {
      directive_end(dtext)
      directive = 0
    }
  }
  if (directive) directive_end(dtext)
}

# Where the character at `p` of the joined line `k` stands in the line as written.
function raw_position(k, p,  j, q) {
  q = p
  for (j = 1; j <= line_splices[k]; j++)
    if (splice_at[k, j] < p) q += splice_length[k, j]
  return q
}

# Where the character at `q` of the line `k` as written stands once its lines are joined (a
# character the joining took out: the first one after it).
function logical_position(k, q,  j, removed, start) {
  removed = 0
  for (j = 1; j <= line_splices[k]; j++) {
    start = splice_at[k, j] + removed + 1  # its backslash
    if (q < start) break
    if (q < start + splice_length[k, j]) return splice_at[k, j] + 1
    removed += splice_length[k, j]
  }
  return q - removed
}

# Whether a '<' after the directive so far opens a header name: after #include, #include_next and
# #import, and after "(" in an #if or #elif, where __has_include takes one (by its own name, a
# macro's or a pasted one).
function header_name_follows(t) {
  if (t ~ /^ *(include|include_next|import) *$/) return 1
  return t ~ /^ *(if|elif)([^A-Za-z0-9_$]|$)/ && t ~ /\( *$/
}

# A header name in a condition that holds "/*" or a quote, which a compiler that skips the
# condition reads as a comment or a string (a raw one may run on over later lines).
function condition_header(name,  read) {
  if (index(name, "/*")) read = "comment"
  else if (index(name, "\"")) read = "string"
  else return
  add(directive_line, "header_name", name, read, "-")
}

# Where the literal opened by the quote `q` at `p` ends: after its closing quote, or at the line's
# end.
function literal_end(s, p, q,  n, c) {
  n = length(s)
  for (p++; p <= n; p++) {
    c = substr(s, p, 1)
    if (c == "\\") p++
    else if (c == q) return p + 1
  }
  return n + 1
}

# Where a literal that ends before `p` ends with its suffix: an identifier right after the closing
# quote belongs to it ("..."R"x(" opens no raw string).
function suffix_end(s, p,  n) {
  n = length(s)
  if (substr(s, p, 1) ~ /[0-9]/) return p
  while (p <= n && (substr(s, p, 1) ~ /[A-Za-z0-9_$]/ || substr(s, p, 1) > "\177")) p++
  return p
}

# Where the number at `p` ends: digits, letters, '_', '.', a sign after an exponent's letter, and a
# digit separator before a digit or letter.
function number_end(s, p,  n, c) {
  n = length(s)
  for (p++; p <= n; p++) {
    c = substr(s, p, 1)
    if (c ~ /[0-9A-Za-z_.]/) {
      if (c ~ /[eEpP]/ && substr(s, p + 1, 1) ~ /[+-]/) p++
    } else if (c == "'" && substr(s, p + 1, 1) ~ /[0-9A-Za-z_]/) {
      p++
    } else {
      break
    }
  }
  return p
}

# ---- directives ---------------------------------------------------------------------------------
function squeeze(t) {
  gsub(/[ \t\f\v]+/, " ", t)
  sub(/^ /, "", t)
  sub(/ $/, "", t)
  return t
}

# A record of the file that is not an include: line, kind and the three fields after it.
function add(line, kind, a, b, c) {
  records++
  record_line[records] = line
  record_kind[records] = kind
  record_header[records] = a
  record_b[records] = b
  record_c[records] = c
}

function directive_end(t,  name, rest, i, id) {
  t = squeeze(t)
  directives++
  if (guard_closed) seen = 1  # a directive after the guard's #endif
  name = t
  sub(/[^A-Za-z_].*$/, "", name)
  rest = squeeze(substr(t, length(name) + 1))
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    id = ++frame_count
    stack[++frames] = id
    frame_line[id] = directive_line
    frame_text[id] = "#" t
    frame_platform[id] = platform_condition(name, rest)
    frame_ended[id] = 0
    frame_guard[id] = 0
    if (frames == 1 && !seen && directives == 1 && !guard_frame) {
      guard_frame = id
      guard_macro = guarded_macro(name, rest)
      guard_defined = 0
    }
    return
  }
  if (name == "define" || name == "undef") {
    id = rest
    sub(/[^A-Za-z0-9_$].*$/, "", id)
    if (id in system_macro) add(directive_line, "system", id, "-", name)
    # A literal's suffix is one only while it names no macro: "a"R"x( opens a raw string once R does.
    if (name == "define" && id ~ /^(R|u8R|uR|UR|LR)$/) add(directive_line, "prefix", id, "-", "-")
    if (name == "define" && guard_frame && directives == 2 && guard_macro != "" &&
        id == guard_macro) {
      guard_defined = 1
      guard_check(id)
    } else if (id in guard_file) {
      add(directive_line, "guard_define", id, guard_file[id], name)
    }
    return
  }
  if (name == "include" || name == "include_next" || name == "import") {
    add(directive_line, "include", rest, "", "")
    for (i = frames; i >= 1; i--) {
      if (!frame_platform[stack[i]]) record_b[records] = record_b[records] " " stack[i]
    }
    return
  }
  if (frames == 0) return
  id = stack[frames]
  # A guard has one branch: a second one is read only where the header was read before.
  if (id == guard_frame && name ~ /^(else|elif|elifdef|elifndef)$/) guard_macro = ""
  if (name == "elif" || name == "elifdef" || name == "elifndef") {
    if (!platform_condition(name == "elif" ? "if" : substr(name, 3), rest) && frame_platform[id]) {
      frame_platform[id] = 0
      frame_line[id] = directive_line
      frame_text[id] = "#" t
    }
    return
  }
  if (name == "endif") {
    frames--
    if (id == guard_frame) {
      seen = 0  # from here, anything but blanks and comments ends the guard
      guard_closed = 1
    }
    return
  }
}

# The macro a guard's "#ifndef X" or "#if !defined X" names; "" when it names none.
function guarded_macro(kind, rest) {
  if (kind == "if") {
    gsub(/ /, "", rest)
    if (!match(rest, /^!defined(\([A-Za-z0-9_$]+\)|[A-Za-z0-9_$]+)$/)) return ""
    sub(/^!defined\(?/, "", rest)
    sub(/\)$/, "", rest)
  }
  if (kind != "if" && kind != "ifndef") return ""
  return rest ~ /^[A-Za-z_$][A-Za-z0-9_$]*$/ ? rest : ""
}

# The guard `x` of the file, once its "#define X" follows: a macro of the build or the compiler
# would skip what it holds where it is defined, and only a name after the path is the file's own.
function guard_check(x,  why) {
  if (x in build_macro) why = "build"
  else if (x in compiler_macro) why = "compiler"
  else if (x != guard_name(file)) why = "form"
  else return
  add(frame_line[guard_frame], "guard", x, guard_name(file), why)
}

# The guard a file of src/ is to have: "ORVEL_" and its path below src/ in capitals, with "_" for
# every character but letters and digits.
function guard_name(path) {
  sub(/^(\.\/)*src\//, "", path)
  path = toupper(path)
  gsub(/[^A-Z0-9]/, "_", path)
  return "ORVEL_" path
}

# Whether the condition is the platform choice: platform macros, "defined", "!", "&&", "||" and
# parentheses, with one platform macro at least.
function platform_condition(kind, rest,  t, word, some) {
  if (kind == "ifdef" || kind == "ifndef" || kind == "def" || kind == "ndef")
    return rest in platform_macro
  t = rest
  some = 0
  while (t != "") {
    if (match(t, /^[A-Za-z_][A-Za-z0-9_]*/)) {
      word = substr(t, 1, RLENGTH)
      if (word in platform_macro) some = 1
      else if (word != "defined") return 0
      t = substr(t, RLENGTH + 1)
    } else if (match(t, /^(&&|\|\||[ !()])/)) {
      t = substr(t, RLENGTH + 1)
    } else {
      return 0
    }
  }
  return some
}

# ---- the records --------------------------------------------------------------------------------
function report(  r, count, ids, i, id, guard) {
  # The guard holds only when nothing but blanks and comments follows its #endif.
  guard = (guard_frame && guard_macro != "" && guard_defined && guard_closed && !seen &&
           frames == 0) ? guard_frame : 0
  for (r = 1; r <= records; r++) {
    if (record_kind[r] != "include") {
      print file, record_line[r], record_kind[r], record_header[r], record_b[r], record_c[r]
      continue
    }
    if (record_header[r] !~ /^["<]/) {
      print file, record_line[r], "macro", record_header[r], "-", "-"
      continue
    }
    count = split(record_b[r], ids, " ")
    for (i = 1; i <= count; i++) {
      id = ids[i]
      if (id == guard) continue
      print file, record_line[r], "conditional", header_of(record_header[r]), frame_line[id],
        frame_text[id]
      break
    }
  }
  guard_frame = 0
  guard_closed = 0
  frame_count = 0
}

# The header as the include spells it: "name" or <name>, without what follows.
function header_of(t,  end) {
  end = index(substr(t, 2), substr(t, 1, 1) == "<" ? ">" : "\"")
  return end ? substr(t, 1, end + 1) : t
}
