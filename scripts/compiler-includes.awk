# Reads what the compiler printed for each group of translation units that compiler_includes
# (scripts/include-rules.sh) preprocessed: its diagnostics and include report (-H) from the .err
# file (err=1), then its output (-E -dI) from the .out file (err=0). Prints one record a line,
# fields apart by tabs:
#   D  path line kind form name target how
#        the file at path holds, on that line, #kind (include, include_next, import) of name in
#        form ('"' or '<'). how is "opened" when the compiler entered the file target for it, and
#        "hidden" when it entered none (#pragma once or a guard: the header was read before in the
#        same unit); target then lists the places the compiler looks in, in its order, apart by
#        \034.
#   X  path line message
#        an error of the compiler (path empty when it names no file).
# Every path it prints goes to the file `paths` too, for the caller to resolve. Expects src and
# stubs (the folders of the include path: -I and -idirafter) and paths.
BEGIN {
  FS = "\n"
  OFS = "\t"
  SEP = "\034"
}

function path_out(p) {
  if (p != "") print p > paths
}

function error(p, n, message) {
  print "X", p, n, message
  path_out(p)
  reported = 1
}

# ---- stderr: the include report, the errors, the status ----------------------------------------
err && FNR == 1 {
  if (groups++) end_group()
  report_lines = 0
  entered = 0
  reported = 0
  split("", fatal)
}
err && /^orvel-status / {
  status = substr($0, 14) + 0
  next
}
err && /^\.+ / {
  dots = index($0, " ") - 1
  report[++report_lines] = dots " " substr($0, dots + 2)
  next
}
err {
  if (match($0, /:[0-9]+:[0-9]+: (fatal )?error: /)) {
    p = substr($0, 1, RSTART - 1)
    rest = substr($0, RSTART + 1)
    n = substr(rest, 1, index(rest, ":") - 1)
    message = substr($0, RSTART + RLENGTH)
    # The directive the compiler stopped on is told by this error alone.
    if ($0 ~ /: fatal error: /) fatal[p, n] = 1
    error(p, n, message)
  } else if (match($0, /^[^ :]+: (fatal )?error: /)) {
    error("", 0, substr($0, RSTART + RLENGTH))
  }
  next
}

# ---- stdout: line markers and directives (-dI) -------------------------------------------------
function begin_unit(p) {
  flush()
  depth = 1
  stack[1] = p
  presumed[1] = p
}

function markers_wrong() {
  if (!reported) error("", 0, "the compiler's line markers do not nest")
}

# A directive that entered no file: where the compiler would have looked for it.
function flush(  dir, places, count, list, i) {
  if (!pending) return
  pending = 0
  if ((p_file, p_line) in fatal) return
  if (p_name ~ /^\//) {
    places = p_name
  } else {
    places = src "/" p_name SEP stubs "/" p_name
    if (p_form == "\"") {
      dir = p_file
      sub(/\/[^\/]*$/, "", dir)
      places = dir "/" p_name SEP places
    }
  }
  print "D", p_file, p_line, p_kind, p_form, p_name, places, "hidden"
  path_out(p_file)
  count = split(places, list, SEP)
  for (i = 1; i <= count; i++) path_out(list[i])
}

!err && FNR == 1 {
  depth = 0
  pending = 0
}

/^# [0-9]+ "/ {
  n = substr($0, 3, index(substr($0, 3), " ") - 1) + 0
  rest = substr($0, index($0, "\"") + 1)
  last = 0
  for (i = length(rest); i > 0; i--) if (substr(rest, i, 1) == "\"") { last = i; break }
  p = substr(rest, 1, last - 1)
  flags = " " substr(rest, last + 2) " "
  if (n == 0 && p == "<built-in>" && previous_start != "") {
    # Each unit opens with its file's name, then the compiler's own definitions.
    begin_unit(previous_start)
  } else if (flags ~ / 1 /) {
    if (pending) {
      print "D", p_file, p_line, p_kind, p_form, p_name, p, "opened"
      path_out(p_file)
      path_out(p)
      pending = 0
    }
    stack[++depth] = p
    presumed[depth] = p
    entered++
    if (status == 0 && report[entered] != (depth - 1) " " p && !reported)
      error("", 0, "the compiler's output and its include report (-H) disagree")
  } else if (flags ~ / 2 /) {
    # The compiler names the file it returns to as that file last named itself (#line).
    flush()
    if (depth < 2 || presumed[depth - 1] != p) markers_wrong()
    else depth--
  } else if (depth > 0) {
    presumed[depth] = p
  }
  # A marker without flags (a line, or #line) keeps the directive waiting for its file.
  previous_start = (n == 0 && flags == "  ") ? p : ""
  line = n
  next
}

{ previous_start = "" }

/^#(include|include_next|import) [<"]/ && depth > 0 {
  flush()
  space = index($0, " ")
  p_kind = substr($0, 2, space - 2)
  p_form = substr($0, space + 1, 1)
  p_name = substr($0, space + 2, length($0) - space - 2)
  p_file = stack[depth]
  p_line = line
  pending = 1
  line++
  next
}

!err {
  flush()
  line++
}

# The end of a group: its last directive, and whether the report and the output agree.
function end_group() {
  flush()
  if (status == 0 && entered != report_lines && !reported)
    error("", 0, "the compiler's output and its include report (-H) disagree")
  else if (status != 0 && !reported)
    error("", 0, "the compiler stopped (status " status ") without saying where")
}

END {
  if (groups) end_group()
}
