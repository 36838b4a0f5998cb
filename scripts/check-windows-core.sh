#!/usr/bin/env bash
# The core must stay buildable for Windows: builds the static library orvel_core (everything
# outside src/platform/) with mingw-w64 into build/windows-core, warnings as errors. The Windows
# platform layer is not written yet, so nothing is linked.
# A build that compiles is not enough: mingw-w64 ships <unistd.h>, <pthread.h> (winpthreads, for
# its POSIX thread model), <sys/stat.h>, <dirent.h>, <fcntl.h> and more for POSIX programs. So the
# check then reads the compiler's record of every file each object read, and fails when a file of
# src/ among them belongs to another system's platform layer or includes anything but the C++
# standard library and nlohmann-json (a Windows layer, platform/win32/, may add Windows headers,
# never POSIX or toolkit ones). What those files include is what the mingw-w64 compiler reads in
# them, not how the includes are spelt (scripts/include-rules.sh reads it and tells the kinds of
# header apart).
# An argument names another tree whose includes to judge, without building it: its files of src/
# that the core's build takes (CMakeLists.txt: every .cpp but main.cpp and the other systems'
# platform layers) and what the mingw-w64 compiler reads from them. Its tests use that
# (tests/layers/*/windows-refused.txt).
set -euo pipefail
export LC_ALL=C  # one sort order wherever it runs
# shellcheck source=scripts/include-rules.sh
source "$(dirname "$0")/include-rules.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compiler=x86_64-w64-mingw32-g++-posix
if (($#)); then
  cd "$1"
  mapfile -t units < <(find src -name '*.cpp' ! -path 'src/platform/gtk/*' \
    ! -path 'src/platform/posix/*' ! -path src/main.cpp | sort)
  compiler_includes "$work" "$compiler" . "${units[@]}" >"$work/includes"
  mapfile -t compiled < <({
    printf '%s\n' "${units[@]}"
    cut -f 6 "$work/includes" | sed -n 's|^src/|&|p'
  } | sort -u)
  out="the tree"
else
  cd "$(dirname "$0")/.."
  out=build/windows-core
  # nlohmann-json alone, without the Linux system headers beside it.
  headers="$out/json-headers"
  mkdir -p "$headers"
  # Their times kept, so that a run after a build recompiles only what changed.
  cp -rp /usr/include/nlohmann "$headers/"
  cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DORVEL_WARNINGS_AS_ERRORS=ON -DORVEL_BUILD_GTK=OFF \
    -DORVEL_BUILD_TESTS=OFF -DORVEL_NLOHMANN_JSON_INCLUDE_DIR="$PWD/$headers" >/dev/null
  cmake --build "$out" --target orvel_core

  # The objects of the library as the build has them now, then the files of src/ they read.
  mapfile -t objects < <(ninja -C "$out" -t query liborvel_core.a |
    sed -n '/^  input:/,/^  outputs:/{s/^    \(| \)\{0,1\}\([^ ]*\.obj\)$/\2/p;}')
  if ((${#objects[@]} == 0)); then
    echo "the Windows build of orvel_core has no objects"
    exit 1
  fi
  mapfile -t compiled < <(ninja -C "$out" -t deps "${objects[@]}" |
    sed -n "s|^    $PWD/\(src/.*\)|\1|p" | sort -u)
  if ((${#compiled[@]} == 0)); then
    echo "the Windows build of orvel_core records no file of src/ (ninja -t deps)"
    exit 1
  fi
  # What the mingw-w64 compiler reads in those files, each .cpp a unit of its own as in the build
  # (scripts/include-rules.sh, compiler_includes).
  compiler_includes "$work" "$compiler" . "${compiled[@]}" >"$work/includes"
fi

failed=0
for file in "${compiled[@]}"; do
  if [[ $file == src/platform/*/* && $file != src/platform/win32/* ]]; then
    echo "$file: the Windows core compiles another system's platform layer"
    failed=1
  fi
done
# The compiler read the branches its Release build takes; what another build type or option would
# include is refused where it is written (scripts/include-rules.sh, conditional_includes); read into
# a file first, so that a reader that fails stops the check.
conditional_includes . "${compiled[@]}" >"$work/conditional"
while IFS=$'\t' read -r file line kind name b c; do
  conditional_fault "$file" "$line" "$kind" "$name" "$b" "$c"
  failed=1
done <"$work/conditional"
declare -A judged
for file in "${compiled[@]}"; do judged[$file]=1; done
while IFS=$'\t' read -r file line directive form name target; do
  [[ -n ${judged[$file]+set} ]] || continue
  where="$file:$line: includes $form$name${form/</>}"
  case $directive in
    error)
      echo "$file:$line: the compiler cannot read this line: $name"
      failed=1
      continue
      ;;
    include) ;;
    *)
      echo "$file:$line: #$directive $form$name${form/</>}: headers are included with #include alone"
      failed=1
      continue
      ;;
  esac
  case $target in
    src/*) continue ;;
    header:*)
      [[ $form == '"' && $generated_headers == *" $name "* ]] && continue
      header_kind "${target#header:}"
      case $kind in
        standard | json) continue ;;
        system) [[ $file == src/platform/win32/* ]] && continue ;;
      esac
      echo "$where, a ${kind/posix/POSIX} header, which the Windows core must not compile"
      ;;
    outside) echo "$where, which leads out of src/" ;;
    *) echo "$where, which the compiler did not open" ;;
  esac
  failed=1
done <"$work/includes"
if ((failed)); then
  echo "the Windows core reads what is not portable (docs/architecture.md, Layers)"
  exit 1
fi
if [[ $out == build/* ]]; then
  echo "core builds for Windows: $out/liborvel_core.a (${#compiled[@]} files of src/, all portable)"
else
  echo "the core of the tree reads for Windows: ${#compiled[@]} files of src/, all portable"
fi
