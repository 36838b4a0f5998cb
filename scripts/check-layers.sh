#!/usr/bin/env bash
# Fails when a file of src/ includes what the layering written down in docs/architecture.md
# (Layers) forbids. It judges what the compiler reads, not how an include is spelt: g++
# preprocesses each .cpp of src/ as its own translation unit, then each file none of them brought
# in, so every file under src/ is read, whatever its kind (.h, .cpp, .inc, ...); each include the
# compiler reads in a file of src/ is judged by the file it opened, its path resolved (.. and
# symbolic links followed; scripts/include-rules.sh, compiler_includes):
# - a folder includes itself and the folders of the layers below its own (the "layers" block, top
#   layer first), nothing else;
# - outside platform/, only main.cpp includes a platform implementation (platform/gtk/,
#   platform/posix/, ...); the rest reaches the platform through its seams (platform/*.h); inside
#   it, an implementation includes only its own, but platform/gtk/ may include platform/posix/;
# - one set (sets/X/) includes another (sets/Y/) only where the "set-edges" block names that edge,
#   and every edge named there is used and none closes a cycle;
# - a header of src/ is included in quotes, a header outside src/ in angle brackets (the one the
#   build writes, embedded_text.h, in quotes by its name);
# - angle brackets outside the platform implementations name the C++ standard library or
#   nlohmann-json only; the toolkit's headers appear only in platform/gtk/, POSIX and other system
#   headers only in platform/<implementation>/ (scripts/include-rules.sh tells the kinds apart);
# - an include the compiler cannot follow (a header that does not exist), #include_next and
#   #import are refused;
# - an include sits under no conditional but the platform choice (a header's guard aside), and
#   names its header as it stands, not through a macro: the compiler reads one configuration, and
#   either would let another build type or option include what it did not read
#   (scripts/include-rules.sh, conditional_includes).
# An argument names another tree to check.
set -euo pipefail
export LC_ALL=C  # one sort order wherever it runs
# shellcheck source=scripts/include-rules.sh
source "$(dirname "$0")/include-rules.sh"
cd "${1:-$(dirname "$0")/..}"

block() { sed -n "/^\`\`\`$1\$/,/^\`\`\`\$/{/^\`\`\`/d;s/#.*//;/^[[:space:]]*\$/d;p;}" docs/architecture.md; }

mapfile -t rows < <(block layers)
if ((${#rows[@]} == 0)); then
  echo "docs/architecture.md has no layers block"
  exit 1
fi
declare -A layer
for ((i = 0; i < ${#rows[@]}; i++)); do
  for name in ${rows[i]}; do layer[$name]=$((${#rows[@]} - i)); done
done

failed=0
checked=0
refuse() {
  echo "$1"
  failed=1
}

# The edges between sets that the docs name, "from -> to", and those the includes use.
declare -A named_edge used_edge
named=0
while read -r entry; do
  read -r from arrow to rest <<<"$entry"
  if [[ $arrow != "->" || -z $to || -n $rest ]]; then
    refuse "docs/architecture.md: the set-edges line \"$entry\" is not \"set -> set\""
  elif [[ ! -d src/sets/$from || ! -d src/sets/$to ]]; then
    refuse "docs/architecture.md names the set edge $from -> $to, but src/sets/ has no such set"
  else
    named_edge["$from -> $to"]=1
    named=$((named + 1))
  fi
done < <(block set-edges)

mapfile -t files < <(find src \( -type f -o -type l \) | sort)
for file in "${files[@]}"; do
  own=${file#src/}
  own=${own%%/*}
  [[ -n ${layer[$own]+set} ]] || refuse "$file: src/$own is not in the layers of docs/architecture.md"
done

if ! command -v g++ >/dev/null; then
  echo "the check reads src/ with g++, which is missing (scripts/deps.sh installs it)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compiler_includes "$work" g++ . "${files[@]}" >"$work/includes"

# The compiler reads one branch of each conditional; what a build of another type or with other
# options would include instead is refused where it is written.
while IFS=$'\t' read -r file line kind header condition_line condition; do
  refuse "$(conditional_fault "$file" "$line" "$kind" "$header" "$condition_line" "$condition")"
done < <(conditional_includes . "${files[@]}")

while IFS=$'\t' read -r file line directive form name target; do
  relative=${file#src/}
  own=${relative%%/*}
  implementation=
  [[ $relative == platform/*/* ]] && implementation=${relative#platform/} &&
    implementation=${implementation%%/*}
  if [[ $directive == error ]]; then
    if [[ $file == - ]]; then
      refuse "the compiler: $name"
    else
      refuse "$file:$line: the compiler cannot read this line: $name"
    fi
    continue
  fi
  where="$file:$line: includes $form$name${form/</>}"
  if [[ $directive != include ]]; then
    refuse "$file:$line: #$directive $form$name${form/</>}: headers are included with #include alone"
    continue
  fi
  case $target in
    src/*)
      included=${target#src/}
      # The file the compiler opened, where the include spells it another way.
      [[ $included == "$name" ]] || where+=" ($target)"
      [[ $form == '"' ]] ||
        refuse "$where, a header of src/ in angle brackets: the project's headers are included in quotes"
      ;;
    header:*)
      header=${target#header:}
      if [[ $form == '"' ]]; then
        # Only the header the build writes is included in quotes without being a file of src/.
        if [[ $generated_headers != *" $name "* ]]; then
          folder=${name%%/*}
          if [[ $name == */* && -d src/$folder ]]; then
            refuse "$where, which is no file of src/"
          else
            refuse "$where, which is no file of src/: other headers are included in angle brackets"
          fi
        fi
        continue
      fi
      header_kind "$header"
      case $kind in
        toolkit)
          [[ $implementation == gtk ]] ||
            refuse "$where, a toolkit header, but only platform/gtk/ includes the toolkit's headers" ;;
        posix | system)
          [[ -n $implementation ]] ||
            refuse "$where, a ${kind/posix/POSIX} header, but only the platform implementations (platform/<name>/) include system headers" ;;
      esac
      continue
      ;;
    outside)
      refuse "$where, which leads out of src/"
      continue
      ;;
    *)
      refuse "$where, which the compiler did not open"
      continue
      ;;
  esac

  checked=$((checked + 1))
  [[ -n ${layer[$own]+set} ]] || continue
  folder=${included%%/*}
  if [[ $folder != "$own" ]]; then
    if [[ -z ${layer[$folder]+set} ]]; then
      refuse "$where, but src/$folder is not in the layers of docs/architecture.md"
    elif ((layer[$folder] >= layer[$own])); then
      refuse "$where, but $own may include only the layers below its own"
    fi
  fi
  target=${included#platform/}
  target=${target%%/*}
  # The GTK layer runs on POSIX systems only, so it may use the POSIX implementation's code.
  if [[ $included == platform/*/* && $relative != main.cpp && $implementation != "$target" &&
    ! ($implementation == gtk && $target == posix) ]]; then
    refuse "$where, but only main.cpp and platform/$target/ include that implementation"
  fi
  if [[ $relative == sets/*/* && $included == sets/*/* ]]; then
    from=${relative#sets/}
    from=${from%%/*}
    to=${included#sets/}
    to=${to%%/*}
    if [[ $from != "$to" ]]; then
      used_edge["$from -> $to"]=1
      [[ -n ${named_edge["$from -> $to"]+set} ]] ||
        refuse "$where, but docs/architecture.md does not name the set edge $from -> $to"
    fi
  fi
done <"$work/includes"

if ((named)); then
  while IFS= read -r edge; do
    [[ -n ${used_edge[$edge]+set} ]] ||
      refuse "docs/architecture.md names the set edge $edge, but no include of src/sets/${edge%% *}/ uses it"
  done < <(printf '%s\n' "${!named_edge[@]}" | sort)
  if ! loop=$(printf '%s\n' "${!named_edge[@]}" | sed 's/ -> / /' | tsort 2>&1 >/dev/null); then
    refuse "the set edges of docs/architecture.md form a cycle:$(sed -n 's/^tsort: \([^:]*\)$/ \1/p' <<<"$loop" | tr -d '\n')"
  fi
fi

if ((checked == 0)); then
  echo "no includes between the folders of src/ were found"
  exit 1
fi
if ((failed)); then
  echo "the folder layering is broken (docs/architecture.md, Layers)"
  exit 1
fi
echo "the folder layering holds: $checked includes checked"
