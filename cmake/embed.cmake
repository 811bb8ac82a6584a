# Script mode: embeds INPUT as C++ source in OUTPUT under SYMBOL (MODE text or binary).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
if(MODE STREQUAL "text")
    file(WRITE ${OUTPUT}.tmp
        "#pragma once\n#include <string_view>\n"
        "namespace velmora::embedded {\n"
        "inline constexpr char ${SYMBOL}_bytes[] = {\n${bytes}\n0};\n"
        "inline constexpr std::string_view ${SYMBOL}{${SYMBOL}_bytes, ${size}};\n"
        "} // namespace velmora::embedded\n")
else()
    file(WRITE ${OUTPUT}.tmp
        "#include <cstddef>\n#include <span>\n"
        "namespace velmora::embedded {\n"
        "static unsigned char const ${SYMBOL}_bytes[] = {\n${bytes}\n0};\n"
        "std::span<unsigned char const> ${SYMBOL}() { return {${SYMBOL}_bytes, ${size}}; }\n"
        "} // namespace velmora::embedded\n")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
