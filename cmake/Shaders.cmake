# Built-in shaders: HLSL files compiled to SPIR-V with glslc at build time and
# embedded in the program as a table that Platform::Gpu creates shaders from.
#
# tavren_shaders(<target> TABLE <name> FILES <file.hlsl>...)
#   Each file is named <shader>.<stage>.hlsl, stage ps, vs or cs, entry point
#   "main". Adds <name>.cpp to <target> and puts <name>.h on its (public)
#   include path:
#     const Platform::Gpu::EmbeddedShader* <name>(std::string_view shader);
#   which answers the shader by its name, null when there is none.
#
# Vertex and pixel shaders get their declared signature added by
# tavren_shader_signature (src/platform/gpu/tools), as at run time.
#
# The register layout must match the run-time compiler in
# src/platform/gpu/compiler.cpp: b# -> binding #, t# -> 16 + #, s# -> 144 + #,
# u# -> 160 + #, all in descriptor set 0.
find_program(TAVREN_GLSLC glslc REQUIRED)
set(TAVREN_SHADER_FLAGS
  -x hlsl --target-env=vulkan1.3 -fhlsl-iomap -fhlsl-functionality1 -fauto-bind-uniforms
  -fcbuffer-binding-base 0 -ftexture-binding-base 16 -fsampler-binding-base 144
  -fuav-binding-base 160 -fimage-binding-base 160
  -fentry-point=main -Werror)
set(TAVREN_SHADERS_DIR ${CMAKE_CURRENT_LIST_DIR})
# glslc knows no rasterizer-ordered views: the code is compiled with the
# unordered types, and the signature tool reads the ordered ones from the
# text preprocessed without these (src/platform/gpu/signature.h).
set(TAVREN_ORDERED_VIEW_DEFINES
  -DRasterizerOrderedTexture2D=RWTexture2D -DRasterizerOrderedBuffer=RWBuffer)

function(tavren_shaders target)
  cmake_parse_arguments(ARG "" "TABLE" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TABLE})
  file(MAKE_DIRECTORY ${out_dir})
  set(spvs)
  set(names)
  set(stages)
  foreach(file ${ARG_FILES})
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(leaf ${file} NAME)
    if(NOT leaf MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\.(ps|vs|cs)\\.hlsl$")
      message(FATAL_ERROR "shader file ${leaf}: name it <shader>.<ps|vs|cs>.hlsl")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(stage ${CMAKE_MATCH_2})
    if(stage STREQUAL "ps")
      set(glslc_stage frag)
    elseif(stage STREQUAL "vs")
      set(glslc_stage vert)
    else()
      set(glslc_stage comp)
    endif()
    set(spv ${out_dir}/${name}.${stage}.spv)
    set(glslc ${TAVREN_GLSLC} ${TAVREN_SHADER_FLAGS} -fshader-stage=${glslc_stage})
    if(stage STREQUAL "cs")
      add_custom_command(OUTPUT ${spv}
        COMMAND ${glslc} ${TAVREN_ORDERED_VIEW_DEFINES} -MD -MF ${spv}.d -o ${spv} ${path}
        DEPENDS ${path}
        DEPFILE ${spv}.d
        COMMENT "Compiling shader ${leaf}"
        VERBATIM)
    else()
      # The compiler keeps only the inputs the code reads; the signature of
      # every declared one is added from the preprocessed source. The
      # dependencies name the rule's output: Ninja takes a depfile that
      # names another file for one out of date, on every build.
      add_custom_command(OUTPUT ${spv}
        COMMAND ${glslc} ${TAVREN_ORDERED_VIEW_DEFINES} -MD -MF ${spv}.d -MT ${spv} -o ${spv}.code ${path}
        COMMAND ${glslc} -E -o ${spv}.hlsl ${path}
        COMMAND tavren_shader_signature ${spv}.hlsl main ${spv}.code ${spv}
        DEPENDS ${path} tavren_shader_signature
        DEPFILE ${spv}.d
        COMMENT "Compiling shader ${leaf}"
        VERBATIM)
    endif()
    list(APPEND spvs ${spv})
    list(APPEND names ${name})
    list(APPEND stages ${stage})
  endforeach()
  set(source ${out_dir}/${ARG_TABLE}.cpp)
  add_custom_command(OUTPUT ${source} ${out_dir}/${ARG_TABLE}.h
    COMMAND ${CMAKE_COMMAND} "-DTABLE=${ARG_TABLE}" "-DOUT_DIR=${out_dir}"
            "-DSPVS=${spvs}" "-DNAMES=${names}" "-DSTAGES=${stages}"
            -P ${TAVREN_SHADERS_DIR}/EmbedShaders.cmake
    DEPENDS ${spvs} ${TAVREN_SHADERS_DIR}/EmbedShaders.cmake ${TAVREN_SHADERS_DIR}/EmbedCommon.cmake
    COMMENT "Embedding shaders of ${ARG_TABLE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
