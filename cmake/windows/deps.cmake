# What the Windows build takes from Debian: the JSON library's headers, GoogleTest from its
# sources, the Brotli decoder from the brotli source package, and Wine to run the tests.

enable_language(RC)

# An include folder holding only the JSON library, so that MinGW never sees the host's headers.
set(VELMORA_MINGW_INCLUDE_DIR ${CMAKE_BINARY_DIR}/mingw-include)
file(MAKE_DIRECTORY ${VELMORA_MINGW_INCLUDE_DIR})
file(CREATE_LINK /usr/include/nlohmann ${VELMORA_MINGW_INCLUDE_DIR}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${VELMORA_MINGW_INCLUDE_DIR})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# The decoder from Debian's source package, fetched into the build tree (never into the sources).
set(VELMORA_THIRD_PARTY_DIR ${CMAKE_BINARY_DIR}/third-party)
execute_process(
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch-brotli-source.sh ${VELMORA_THIRD_PARTY_DIR}
    RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "could not fetch Debian's brotli source package")
endif()
set(brotli_dir ${VELMORA_THIRD_PARTY_DIR}/brotli/c)
file(GLOB brotli_sources ${brotli_dir}/common/*.c ${brotli_dir}/dec/*.c)
add_library(brotli_decoder STATIC ${brotli_sources})
target_include_directories(brotli_decoder SYSTEM PUBLIC ${brotli_dir}/include)
target_compile_options(brotli_decoder PRIVATE -w)
target_link_libraries(velmora_brotli INTERFACE brotli_decoder)

# CTest runs every test program through Wine with a prefix inside the build tree.
find_program(VELMORA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(VELMORA_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VELMORA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# GCC 12's libstdc++ for MinGW defines std::type_info::operator== out of line while C++23 also
# makes it an inline function that each object may carry (GCC bug 110572): the two copies are the
# same code, so the linker may keep either.
add_link_options(-Wl,--allow-multiple-definition)
