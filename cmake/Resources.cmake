# Windows resources for the platform layer.
#
# tessaly_add_resources(<target> <rc file>)
#   Compiles a resource script into a .res file and links its bytes into <target>. The bytes are
#   placed between the symbols tessaly_resources_begin and tessaly_resources_end, which the
#   platform reads as the resources of the executable module.
#
#   The resource compiler has no preprocessor of its own here, so the script is first run
#   through the C preprocessor (for #include and #define), then compiled with llvm-rc. Files the
#   script names ("res/...") are looked up beside the script and in the target's resource build
#   folder, where the build puts the files it makes: the program's icon, drawn by
#   scripts/make-icon, and resource_config.h with the author's name from TESSALY_AUTHOR_NAME.
#
# tessaly_resources_file(<target> <variable>)
#   Sets <variable> to the path of the .res file compiled for <target>.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TESSALY_MAKE_ICON ${PROJECT_SOURCE_DIR}/scripts/make-icon)
set(TESSALY_RESOURCE_INCLUDE ${PROJECT_SOURCE_DIR}/platform/include)

# A string as a resource-script string literal: quotes double, backslashes are escapes.
function(_tessaly_rc_string out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\"\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(tessaly_add_resources target rc_file)
    get_filename_component(rc_path ${rc_file} ABSOLUTE)
    get_filename_component(rc_dir ${rc_path} DIRECTORY)
    get_filename_component(rc_name ${rc_path} NAME_WE)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(icon ${work}/res/TessalyApp.ico)
    set(config ${work}/resource_config.h)
    set(preprocessed ${work}/${rc_name}.i.rc)
    set(res ${work}/${rc_name}.res)
    set(asm ${work}/${rc_name}_res.S)

    _tessaly_rc_string(author "${TESSALY_AUTHOR_NAME}")
    _tessaly_rc_string(caption "TessalyApp with ${TESSALY_AUTHOR_NAME}")
    _tessaly_rc_string(copyright "Copyright (C) 2022 ${TESSALY_AUTHOR_NAME}")
    file(CONFIGURE OUTPUT ${config} @ONLY CONTENT
         "// Made by the build from its settings; do not edit.\n#define TESSALY_AUTHOR @author@\n#define TESSALY_DIALOG_CAPTION @caption@\n#define TESSALY_COPYRIGHT @copyright@\n")

    add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/res
        COMMAND Python3::Interpreter ${TESSALY_MAKE_ICON} ${icon}
        DEPENDS ${TESSALY_MAKE_ICON}
        COMMENT "Drawing the program icon for ${target}"
        VERBATIM)

    add_custom_command(
        OUTPUT ${preprocessed}
        COMMAND ${CMAKE_C_COMPILER} -E -P -x c -DRC_INVOKED -I${rc_dir} -I${work} -I${TESSALY_RESOURCE_INCLUDE}
                -MD -MF ${preprocessed}.d -MT ${preprocessed} -o ${preprocessed} ${rc_path}
        DEPENDS ${rc_path} ${config}
        DEPFILE ${preprocessed}.d
        COMMENT "Preprocessing ${rc_name}.rc for ${target}"
        VERBATIM)

    # Files the script includes as resource data: those beside it under res/ and the icon.
    # llvm-rc reads any argument that starts with '/' as an option (an input under /c... would be
    # taken for "/C <codepage>"), so the input is named relative to the folder it is in.
    file(GLOB rc_data CONFIGURE_DEPENDS ${rc_dir}/res/*)
    add_custom_command(
        OUTPUT ${res}
        COMMAND ${LLVM_RC} /no-preprocess /C 65001 /L 0x409 /I ${work} /I ${rc_dir} /FO ${res} ${rc_name}.i.rc
        WORKING_DIRECTORY ${work}
        DEPENDS ${preprocessed} ${icon} ${rc_data}
        COMMENT "Compiling resources ${rc_name}.rc for ${target}"
        VERBATIM)

    file(CONFIGURE OUTPUT ${asm} @ONLY CONTENT [[
/* The compiled resources of the program, read by the platform as the executable's resources. */
    .section .rodata.tessaly_resources, "a"
    .balign 16
    .globl tessaly_resources_begin
    .type tessaly_resources_begin, @object
tessaly_resources_begin:
    .incbin "@res@"
    .globl tessaly_resources_end
    .type tessaly_resources_end, @object
tessaly_resources_end:
    .section .note.GNU-stack, "", @progbits
]])
    # Written at configure time, so not GENERATED: a clean must not delete it.
    set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${res})
    target_sources(${target} PRIVATE ${asm})
    set_target_properties(${target} PROPERTIES TESSALY_RESOURCE_FILE ${res})
endfunction()

function(tessaly_resources_file target out)
    get_target_property(res ${target} TESSALY_RESOURCE_FILE)
    set(${out} ${res} PARENT_SCOPE)
endfunction()
