#!/usr/bin/env bash
# Fails when the folders of src/ include each other against the layering written down in
# docs/architecture.md (its "layers" block, top layer first): a folder may include itself and the
# folders of the layers below its own, nothing else. Outside platform/, only main.cpp includes a
# platform implementation (platform/gtk/, platform/posix/, ...); the rest of the program reaches
# the platform through its seams (platform/*.h). An argument names another tree to check.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

mapfile -t rows < <(sed -n '/^```layers$/,/^```$/{/^```/d;p;}' docs/architecture.md)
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
while IFS= read -r file; do
  own=${file#src/}
  own=${own%%/*}
  [[ -n ${layer[$own]+set} ]] || refuse "$file: src/$own is not in the layers of docs/architecture.md"
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# Every include of the tree as "file:line:#include "path"".
while IFS= read -r found; do
  file=${found%%:*}
  line=${found#*:}
  line=${line%%:*}
  included=${found#*\"}
  included=${included%%\"*}
  relative=${file#src/}
  own=${relative%%/*}
  folder=${included%%/*}
  # A header beside the file, or one from outside src/, belongs to no folder of the tree.
  [[ -n ${layer[$own]+set} && $included == */* && -d src/$folder ]] || continue
  checked=$((checked + 1))
  where="$file:$line: includes $included"
  if [[ $folder != "$own" ]]; then
    if [[ -z ${layer[$folder]+set} ]]; then
      refuse "$where, but src/$folder is not in the layers of docs/architecture.md"
    elif ((layer[$folder] >= layer[$own])); then
      refuse "$where, but $own may include only the layers below its own"
    fi
  fi
  implementation=${included#platform/}
  implementation=${implementation%%/*}
  if [[ $included == platform/*/* && $relative != main.cpp &&
    $relative != platform/$implementation/* ]]; then
    refuse "$where, but only main.cpp and platform/$implementation/ include that implementation"
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src |
  sort -t: -k1,1 -k2,2n || true)

if ((checked == 0)); then
  echo "no includes between the folders of src/ were found"
  exit 1
fi
if ((failed)); then
  echo "the folder layering is broken (docs/architecture.md, Layers)"
  exit 1
fi
echo "the folder layering holds: $checked includes checked"
