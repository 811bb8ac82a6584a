# Shared build helpers: module libraries from globbed sources, embedded texts and files.

set(VELMORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${VELMORA_GENERATED_DIR})

# A static library of every .cpp under the given folders (non-recursive unless RECURSE).
function(velmora_module name)
    cmake_parse_arguments(M "RECURSE" "" "DIRS;DEPS;EXTRA" ${ARGN})
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    foreach(dir ${M_DIRS})
        if(M_RECURSE)
            file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
        else()
            file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
        endif()
        list(APPEND sources ${found})
    endforeach()
    add_library(${name} STATIC ${sources} ${M_EXTRA})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${VELMORA_GENERATED_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# Turns a text file into a header holding `inline constexpr std::string_view <symbol>`.
function(velmora_embed_text out_var input symbol)
    get_filename_component(base ${input} NAME)
    set(output ${VELMORA_GENERATED_DIR}/embedded/${base}.h)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DMODE=text
                -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
        DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
        VERBATIM)
    set(${out_var} ${output} PARENT_SCOPE)
endfunction()

# Turns any file into a source defining `extern "C++" std::span<unsigned char const> <symbol>()`.
function(velmora_embed_binary out_var input symbol)
    get_filename_component(base ${input} NAME)
    set(output ${VELMORA_GENERATED_DIR}/embedded/${base}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DMODE=binary
                -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
        DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
        VERBATIM)
    set(${out_var} ${output} PARENT_SCOPE)
endfunction()
