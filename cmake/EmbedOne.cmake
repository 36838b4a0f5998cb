# Writes one file's bytes as a C++ string_view constant; hex escapes keep every byte exact.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# Break the literal every 64 bytes so compilers and editors stay comfortable.
string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n\"" escaped "${escaped}")
file(WRITE "${OUT}" "// Generated from ${IN}.\n#include <string_view>\nnamespace orvel::embedded {\nextern const std::string_view ${IDENT};\nconst std::string_view ${IDENT}{\"${escaped}\", ${size}};\n}  // namespace orvel::embedded\n")
