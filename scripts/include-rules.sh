# shellcheck shell=bash
# Sourced by check-layers.sh and check-windows-core.sh: what the compiler reads of the files of a
# tree's src/ (compiler_includes), and what kind of header an include names (header_kind). Bash,
# awk and coreutils around the compiler, like the checks themselves.

# Prints one record for each include directive that the compiler reads in the given files of a
# tree and in every file of the tree's src/ they bring in:
#   file<TAB>line<TAB>kind<TAB>form<TAB>name<TAB>target
# file is the including file's real path from the tree (src/...; includes in files outside src/
# are left out), line its line as the compiler counts it, kind "include" (or "include_next",
# "import"), form '"' or '<' and name the header as the compiler read the directive (comments,
# digraphs, spliced lines and macros undone). target is what it opened, the path resolved (..
# and symbolic links followed):
#   src/...      a file of src/, by its real path from the tree
#   header:NAME  a header outside src/; NAME is its path below the include folder
#   outside      a file outside src/ (a symbolic link or .. led there)
#   unknown      nothing the compiler could have opened
# An error of the compiler is a record of kind "error" whose name is the compiler's message (form
# and target "-"; file "-" and line 0 when it names no file of the tree). Sorted by file and line.
#
# The compiler preprocesses each given .cpp file as its own translation unit, as a build does, and
# then each given file that none of them brought in (a header no .cpp includes), so every file is
# read at least once. Only src/ is on the include path; every other header is an empty stand-in
# named as the include names it, on the path after src/ (-nostdinc, -idirafter). So a unit is
# quick to read, a header missing on this machine (<windows.h>) reads like any other, and no
# system header hides another's include. Where #pragma once or a guard keeps the compiler from
# entering a header a second time in a unit, the record names the file the compiler found before
# it skipped it: the first along its search path (the including file's folder for quotes, then
# src/, then the stand-ins).
#
# The folder of these scripts, for the awk program beside them.
include_rules_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Usage: compiler_includes WORK COMPILER TREE FILE...  (WORK: an empty folder for the run)
compiler_includes() {
  local work=$1 compiler=$2 tree file
  tree=$(realpath -e "$3")
  shift 3
  export include_compiler=$compiler include_src include_stubs=$work/headers
  include_src=$(realpath -m "$tree/src")
  mkdir -p "$include_stubs"
  local units=() sources=() others=()
  while IFS= read -r file; do
    [[ -f $file && $file == "$include_src"/* ]] || continue
    units+=("$file")
    if [[ $file == *.cpp || $file == *.cc || $file == *.cxx ]]; then
      sources+=("$file")
    else
      others+=("$file")
    fi
  done < <(printf '%s\n' "$@" | (cd "$tree" && xargs -r -d '\n' realpath -m --) | sort -u)

  # The headers missing from src/, gathered in one run over a unit that includes every file (a
  # group whose unit still misses one, where a macro reads otherwise alone, is read again).
  local file_list=()
  for file in "${units[@]}"; do
    [[ $file == *[\"\\]* ]] || file_list+=("#include \"$file\"")
  done
  printf '%s\n' "${file_list[@]}" >"$work/all.cpp"
  # shellcheck disable=SC1003 # tr's set holds a backslash
  { "$compiler" "${include_flags[@]}" -I"$include_src" -idirafter "$include_stubs" -M -MG \
    "$work/all.cpp" 2>/dev/null || true; } | tr -s ' \t\\' '\n' |
    _stub_headers "$include_stubs" || true

  _include_pass "$work/sources" "$tree" "${sources[@]}" >"$work/found"
  # The files that the sources did not bring in, each a unit of its own.
  local -A brought=()
  while IFS= read -r file; do
    brought[$tree/$file]=1
  done < <(cut -f 1,6 "$work/found" | tr '\t' '\n' | sort -u)
  local alone=()
  for file in "${others[@]}"; do
    [[ -n ${brought[$file]+set} ]] || alone+=("$file")
  done
  _include_pass "$work/alone" "$tree" "${alone[@]}" >>"$work/found"
  sort -t $'\t' -k1,1 -k2,2n -k3 "$work/found" | uniq
}

# Preprocesses the given units (after the folder for the pass and the tree) and prints their
# records, unsorted.
_include_pass() {
  local work=$1 tree=$2 id file
  shift 2
  mkdir -p "$work"
  (($#)) || return 0
  # The units in a few groups per processor, one compiler run for each group (it reads each file
  # as a unit of its own); the groups run side by side.
  local units=("$@") groups=$(($(nproc) * 2))
  for id in "${!units[@]}"; do
    printf '%s\0' "${units[id]}" >>"$work/group.$((id % groups))"
  done
  # shellcheck disable=SC2016 # the inner shell expands them
  find "$work" -name 'group.*' -printf '%f\n' | sed 's/^group\.//' |
    xargs -r -n 1 -P "$(nproc)" bash -c '_compiler_group "$0" "$1"' "$work"

  local arguments=()
  for ((id = 0; id < groups; id++)); do
    [[ -f $work/$id.err ]] && arguments+=(err=1 "$work/$id.err" err=0 "$work/$id.out")
  done
  : >"$work/paths"
  awk -v src="$include_src" -v stubs="$include_stubs" -v paths="$work/paths" \
    -f "$include_rules_folder/compiler-includes.awk" "${arguments[@]}" >"$work/records"

  # Each path: whether it is a file, and its real path.
  sort -u "$work/paths" >"$work/unique"
  while IFS= read -r file; do
    if [[ -f $file ]]; then echo 1; else echo 0; fi
  done <"$work/unique" >"$work/exists"
  xargs -r -d '\n' realpath -m -- <"$work/unique" >"$work/real"
  paste "$work/unique" "$work/exists" "$work/real" >"$work/map"

  awk -F '\t' -v OFS='\t' -v src="$include_src" -v stubs="$(realpath -m "$include_stubs")" \
    -v tree="$tree" '
    function below(p, folder) { return index(p, folder "/") == 1 }
    function target(p) {
      if (below(p, src)) return "src/" substr(p, length(src) + 2)
      if (below(p, stubs)) return "header:" substr(p, length(stubs) + 2)
      return "outside"
    }
    FILENAME == ARGV[1] { exists[$1] = $2; real[$1] = $3; next }
    $1 == "D" {
      p = real[$2]
      if (!below(p, src)) next
      if ($8 == "opened") {
        opened = target(real[$7])
      } else {
        opened = "unknown"
        count = split($7, places, "\034")
        for (i = 1; i <= count; i++) {
          if (exists[places[i]]) {
            opened = target(real[places[i]])
            break
          }
        }
      }
      print "src/" substr(p, length(src) + 2), $3, $4, $5, $6, opened
    }
    $1 == "X" {
      p = real[$2]
      file = below(p, tree) ? substr(p, length(tree) + 2) : "-"
      print file, $3, "error", "-", $4, "-"
    }' "$work/map" "$work/records"
}

# The compilers whose predefined macros conditional_includes knows (the checks set it).
include_compilers=()

# What every unit is preprocessed with, besides its include path.
# shellcheck disable=SC2034 # read by compiler_includes and, through the text, _compiler_group
include_flags=(-x c++ -std=c++20 -nostdinc -nostdinc++ -w -fdiagnostics-color=never
  -fno-diagnostics-show-caret)
export include_flags_text="${include_flags[*]}"

# Preprocesses the units of one group (FOLDER/group.ID) into FOLDER/ID.out (the output, -E -dI)
# and FOLDER/ID.err (the include report -H, the diagnostics and the status); run by xargs.
_compiler_group() {
  local work=$1 id=$2 status units
  mapfile -d '' -t units <"$work/group.$id"
  # shellcheck disable=SC2206 # the flags hold no spaces
  local flags=($include_flags_text -I"$include_src" -idirafter "$include_stubs")
  for _ in 1 2 3 4; do
    status=0
    "$include_compiler" "${flags[@]}" -E -dI -H "${units[@]}" >"$work/$id.out" \
      2>"$work/$id.err" || status=$?
    printf 'orvel-status %s\n' "$status" >>"$work/$id.err"
    # A header the first run did not gather: stand in for it, and read the group again.
    ((status != 0)) || return 0
    sed -n 's/.*: fatal error: \(.*\): No such file or directory$/\1/p' "$work/$id.err" |
      _stub_headers "$include_stubs" || return 0
  done
}

# Makes an empty stand-in in the folder $1 for each header named on stdin (one a line; the
# compiler found none of them). Names that climb (..), start with a dot or hold other characters
# than letters, digits, "_+-." and "/" get none: the compiler then stops on them, and says so.
# Fails when it made none.
_stub_headers() {
  local folder=$1 name names=() folders=()
  local plain='^[A-Za-z0-9_+-][A-Za-z0-9_+.-]*(/[A-Za-z0-9_+-][A-Za-z0-9_+.-]*)*$'
  while IFS= read -r name; do
    [[ $name =~ $plain && ! -e $folder/$name ]] || continue
    names+=("$name")
    [[ $name == */* ]] && folders+=("$folder/${name%/*}")
  done
  ((${#names[@]})) || return 1
  ((${#folders[@]} == 0)) || mkdir -p "${folders[@]}" 2>/dev/null || true
  for name in "${names[@]}"; do : 2>/dev/null >"$folder/$name" || true; done
}
export -f _compiler_group _stub_headers

# Headers the build writes (cmake/EmbedText.cmake), included in quotes by name.
# shellcheck disable=SC2034 # read by the scripts that source this one
generated_headers=" embedded_text.h "

# The kind of header that `name` (an include outside src/) is, in the variable `kind`:
#   standard  the C++ standard library: a bare lowercase name (<vector>, <cstdio>, <string_view>)
#   json      nlohmann-json (<nlohmann/...>), the core's one dependency
#   toolkit   GTK, GDK, GLib, GIO, GObject, WebKit, JavaScriptCore, libsoup, X11 and the
#             libraries they draw with (cairo, Pango, ATK, HarfBuzz)
#   posix     the headers POSIX adds to C: <unistd.h>, <pthread.h>, <fcntl.h>, <dirent.h>,
#             <dlfcn.h>, <spawn.h>, <signal.h>, <poll.h>, <pwd.h>, <sys/...>, <netinet/...>, ...
#   system    anything else: C's own ".h" forms, other operating systems' and libraries' headers
# shellcheck disable=SC2034 # `kind` is the answer
header_kind() {
  local name=$1
  local lower=${name,,}
  local toolkit='^(gtk|gdk|glib|gio|gobject|gmodule|webkit|javascriptcore|jsc|libsoup|x11|cairo|pango|atk|harfbuzz)([^a-z]|$)'
  local posix='^((aio|cpio|dirent|dlfcn|fcntl|fmtmsg|fnmatch|ftw|glob|grp|iconv|langinfo|libgen|monetary|mqueue|ndbm|netdb|nl_types|poll|pthread|pwd|regex|sched|search|semaphore|signal|spawn|strings|stropts|syslog|tar|termios|trace|ulimit|unistd|utime|utmpx|wordexp)\.h|(sys|arpa|net|netinet|linux)/.*)$'
  if [[ $name =~ ^[a-z0-9_]+$ ]]; then
    kind=standard
  elif [[ $name == nlohmann/* ]]; then
    kind=json
  elif [[ $lower =~ $toolkit ]]; then
    kind=toolkit
  elif [[ $name =~ $posix ]]; then
    kind=posix
  else
    kind=system
  fi
}

# The macros that tell the system a build is for: the platform choice, the one condition an
# include may sit under. Only the systems some build of ours is for: no check's compiler reads a
# branch for another (__APPLE__), so what it includes would be judged by none.
platform_macros="_WIN32 __linux__"
# The macros that name a system, which the compiler defines and src/ neither defines nor undefines.
system_macros="_WIN32 __linux__ __APPLE__"

# The macros the build defines: NDEBUG (CMake's flags for every build type but Debug) and the
# compile definitions of CMakeLists.txt.
build_macros() {
  echo NDEBUG
  awk '/compile_definitions\(/ { on = 1 }
    on {
      for (i = 1; i <= NF; i++) {
        if (match($i, /^[A-Z_][A-Z0-9_]*(=|\)?$)/)) {
          name = $i
          sub(/[=)].*$/, "", name)
          if (name !~ /^(PUBLIC|PRIVATE|INTERFACE)$/) print name
        }
      }
    }
    on && /\)/ { on = 0 }' "$include_rules_folder/../CMakeLists.txt"
}

# Prints one record for each directive of the given files of a tree that a configuration could
# turn on or off, or that would let one (scripts/conditional-includes.awk says how it reads them):
#   file<TAB>line<TAB>conditional<TAB>header<TAB>condition line<TAB>condition
#   file<TAB>line<TAB>macro<TAB>name<TAB>-<TAB>-
#   file<TAB>line<TAB>system<TAB>macro<TAB>-<TAB>define|undef
#   file<TAB>line<TAB>guard<TAB>macro<TAB>guard name<TAB>build|compiler|form
#   file<TAB>line<TAB>guard_define<TAB>macro<TAB>guarded file<TAB>define|undef
#   file<TAB>line<TAB>prefix<TAB>macro<TAB>-<TAB>-
#   file<TAB>line<TAB>header_name<TAB>name<TAB>comment|string<TAB>-
# The compiler cannot tell: it reads one branch of each conditional, the one its own definitions
# take, and a build of another type or with other options takes another. Sorted by file and line.
# Usage: conditional_includes TREE FILE...  (files as paths from the tree; the compilers whose
# definitions count are those of the array include_compilers, else $include_compiler, else g++)
conditional_includes() {
  local tree=$1 file readable=() build compiler compilers=("${include_compilers[@]}")
  shift
  ((${#compilers[@]})) || compilers=("${include_compiler:-g++}")
  for file in "$@"; do
    [[ -f $tree/$file && -r $tree/$file ]] && readable+=("$file")
  done
  ((${#readable[@]})) || return 0
  build=$(build_macros | tr '\n' ' ')
  compiler=$(for file in "${compilers[@]}"; do "$file" "${include_flags[@]}" -dM -E - </dev/null; done |
    awk '$1 == "#define" { sub(/\(.*/, "", $2); print $2 }' | sort -u | tr '\n' ' ')
  (cd "$tree" && awk -v platform="$platform_macros" -v systems="$system_macros" -v build="$build" \
    -v compiler="$compiler" -f "$include_rules_folder/conditional-includes.awk" "${readable[@]}") |
    sort -t $'\t' -k1,1 -k2,2n -s
}

# The fault a record of conditional_includes names, as both checks say it.
conditional_fault() {
  local file=$1 line=$2 kind=$3 name=$4 b=$5 c=$6
  case $kind in
    macro)
      echo "$file:$line: includes $name, a macro: an include names its header as it stands" ;;
    system)
      echo "$file:$line: #$c $name: a file of src/ neither defines nor undefines a macro that names a system (${system_macros// /, })" ;;
    guard)
      local what=
      [[ $c == form ]] || what=", a macro the $c defines"
      echo "$file:$line: the guard $name$what: a header's guard is named after its path, $b" ;;
    prefix)
      echo "$file:$line: #define $name: a macro named like a raw string's prefix (R, u8R, uR, UR, LR) makes the compiler read \"...\"$name\"x(\" as a raw string, not a suffix" ;;
    guard_define)
      echo "$file:$line: #$c $name, the guard of $b: only that guard defines it" ;;
    header_name)
      local held='"/*"'
      [[ $b == string ]] && held="a quote"
      echo "$file:$line: the header name $name in a condition holds $held: where the compiler skips the condition, it reads a $b there" ;;
    *)
      echo "$file:$line: includes $name under \"$c\" (line $b): only the platform choice (${platform_macros// /, }) decides an include" ;;
  esac
}
