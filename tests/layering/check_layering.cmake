# Script mode (cmake -DSOURCE_DIR=<src> -P check_layering.cmake), run as a
# test: the lowest areas include only themselves and what lies below them,
# and only platform/ sees the headers of the libraries it wraps.
# A lower area that needs to call up declares a port instead (see
# effect/neighbours.h). Each rule is "area=areas it may include"; a quoted
# include of any other area is reported with its file and line.
cmake_minimum_required(VERSION 3.25)

set(rules
  "platform=platform"
  "kernels=platform,kernels"
  "system=platform,system"
  "effect=platform,system,effect"
  "edit=platform,system,effect,edit,undo"
  "undo=platform,system,effect,edit,undo")

set(faults "")
foreach(rule ${rules})
  string(REPLACE "=" ";" parts "${rule}")
  list(GET parts 0 area)
  list(GET parts 1 allowedText)
  string(REPLACE "," ";" allowed "${allowedText}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${area}/*.h ${SOURCE_DIR}/${area}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" included "${line}")
      if(NOT included IN_LIST allowed)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(STRIP "${line}" line)
        list(APPEND faults "${shown}: ${line} (${area}/ may include ${allowedText})")
      endif()
    endforeach()
  endforeach()
endforeach()

# The libraries under our platform layer are reached only through it: no
# file outside platform/ includes their headers, nor a platform header that
# includes them (directly or through another), which would drag them into
# every file above.
set(library_include "^[ \t]*#[ \t]*include[ \t]*<(Q[A-Za-z]*[>/]|vulkan/|SDL|lua|lauxlib|ft2build|freetype/|hb[.-]|fontconfig/|libav|libsw|iconv|shaderc/|spirv)")
set(local_include "^[ \t]*#[ \t]*include[ \t]*\"(platform/[^\"]+)\"")
file(GLOB_RECURSE platform_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h)
set(wrapping "")
foreach(header ${platform_headers})
  file(STRINGS ${SOURCE_DIR}/${header} lines REGEX "${library_include}")
  if(lines)
    list(APPEND wrapping ${header})
  endif()
endforeach()
set(grown TRUE)
while(grown)
  set(grown FALSE)
  foreach(header ${platform_headers})
    if(header IN_LIST wrapping)
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${header} lines REGEX "${local_include}")
    foreach(line ${lines})
      string(REGEX REPLACE "${local_include}.*" "\\1" included "${line}")
      if(included IN_LIST wrapping)
        list(APPEND wrapping ${header})
        set(grown TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(file ${files})
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  if(shown MATCHES "^platform/")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "(${library_include})|(${local_include})")
  foreach(line ${lines})
    string(REGEX REPLACE "${local_include}.*" "\\1" included "${line}")
    if(line MATCHES "${library_include}" OR included IN_LIST wrapping)
      string(STRIP "${line}" line)
      list(APPEND faults "${shown}: ${line} (a library header outside platform/)")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
