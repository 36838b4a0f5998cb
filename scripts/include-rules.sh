# shellcheck shell=bash
# Sourced by check-layers.sh and check-windows-core.sh: reading the includes of source files and
# telling what kind of header an include names. Plain bash and grep, like the checks themselves.

# Prints one record per include line of the given files and folders (recursively), sorted by file
# and line: "file<TAB>line<TAB>form<TAB>name", where form is '"' or '<' and name is what the
# delimiters hold, or form is '?' for an include the checks cannot read (a macro, #include_next)
# and name is the rest of its line.
read_includes() {
  { grep -rHn -E '^[[:space:]]*#[[:space:]]*include' "$@" || true; } |
    sed -E -e 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1\t\2\t"\t\3/;t' \
      -e 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]*)>.*/\1\t\2\t<\t\3/;t' \
      -e 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*(.*)$/\1\t\2\t?\t\3/' |
    sort -t$'\t' -k1,1 -k2,2n
}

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
