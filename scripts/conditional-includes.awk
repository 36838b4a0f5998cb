# Reads files of src/ as the preprocessor lexes them, every branch of every conditional alike, and
# prints one record for each include that a build's configuration could turn on or off:
#   file<TAB>line<TAB>conditional<TAB>header<TAB>condition line<TAB>condition
#     an include (#include, #include_next, #import) inside a conditional other than the platform
#     choice (a condition made only of the macros in `platform`, "defined", "!", "&&", "||" and
#     parentheses) or a header's guard; the condition is the innermost such one, as written;
#   file<TAB>line<TAB>macro<TAB>name<TAB>-<TAB>-
#     an include whose header is a macro's expansion, which a definition under a condition (or on
#     the command line) could change.
# The lexing follows the compiler's: lines joined where a backslash (and blanks) ends them, comments
# (a block comment before '#' keeps the line a directive's, and one inside a directive carries it
# to the line where the comment ends), string and character literals, raw strings, numbers (with
# their digit separators), and '#' or "%:" first on a line. Where it could misread, it sees more
# directives than the compiler (a raw string ends no later than the compiler ends it), never fewer.
# A header's guard is "#ifndef X" (or "#if !defined X") with nothing before it, "#define X" as the
# next directive, no #else or #elif, and nothing after its "#endif"; X names no macro of the
# implementation (no leading underscore). Every configuration reads what it holds.
# Expects `platform`: the platform macros, apart by spaces.
BEGIN {
  OFS = "\t"
  # A carriage return ends a line for the compiler as a line feed does, alone or before one.
  RS = "\r\n|\r|\n"
  nul = sprintf("%c", 0)
  split(platform, names, " ")
  for (i in names) platform_macro[names[i]] = 1
  file = ""
}

FNR == 1 {
  if (file != "") finish()
  file = FILENAME
  logical = ""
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
    next
  }
  lines++
  line_text[lines] = logical text
  line_number[lines] = first
  logical = ""
}

END {
  if (file != "") finish()
}

function finish() {
  if (logical != "") {
    lines++
    line_text[lines] = logical
    line_number[lines] = first
  }
  lex()
  report()
}

# ---- lexing -------------------------------------------------------------------------------------
function lex(  k, s, n, p, c, two, word, rest, delimiter, end, at_start, in_block, in_raw) {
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
    n = length(s)
    p = 1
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
        end = index(substr(s, p), in_raw)
        if (!end) { p = n + 1; break }
        word = substr(s, p, end - 1 + length(in_raw))
        p += end - 1 + length(in_raw)
        in_raw = ""
        if (directive) dtext = dtext word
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
      # The header of an include in angle brackets: comments do not start inside it.
      if (c == "<" && directive && dtext ~ /^ *(include|include_next|import) *$/) {
        end = index(substr(s, p + 1), ">")
        if (end) {
          dtext = dtext substr(s, p, end + 1)
          p += end + 1
          continue
        }
      }
      if (c == "\"" || c == "'") {
        end = literal_end(s, p, c)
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
          # R"delimiter( ... )delimiter"
          rest = substr(s, p + 1, 17)
          if (match(rest, /^[^ ()\\\t\f\v]*\(/) && RLENGTH <= 17) {
            delimiter = substr(rest, 1, RLENGTH - 1)
            if (directive) dtext = dtext substr(s, p, RLENGTH + 1)
            p += RLENGTH + 1
            in_raw = ")" delimiter "\""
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
  if (name == "define" && guard_frame && directives == 2) {
    id = rest
    sub(/[^A-Za-z0-9_].*$/, "", id)
    if (guard_macro != "" && id == guard_macro) guard_defined = 1
    return
  }
  if (name == "include" || name == "include_next" || name == "import") {
    records++
    record_line[records] = directive_line
    record_header[records] = rest
    record_frames[records] = ""
    for (i = frames; i >= 1; i--) {
      if (!frame_platform[stack[i]]) record_frames[records] = record_frames[records] " " stack[i]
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

# The macro a guard's "#ifndef X" or "#if !defined X" names; "" when it names none, or one of the
# implementation's.
function guarded_macro(kind, rest) {
  if (kind == "if") {
    gsub(/ /, "", rest)
    if (!match(rest, /^!defined(\([A-Za-z0-9_]+\)|[A-Za-z0-9_]+)$/)) return ""
    sub(/^!defined\(?/, "", rest)
    sub(/\)$/, "", rest)
  }
  if (kind != "if" && kind != "ifndef") return ""
  return rest ~ /^[A-Za-z][A-Za-z0-9_]*$/ ? rest : ""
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
    if (record_header[r] !~ /^["<]/) {
      print file, record_line[r], "macro", record_header[r], "-", "-"
      continue
    }
    count = split(record_frames[r], ids, " ")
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
