# Script mode (cmake -DSOURCE_DIR=<src> -P check_layering.cmake), run as a
# test: the lowest areas include only themselves and what lies below them.
# A lower area that needs to call up declares a port instead (see
# effect/neighbours.h). Each rule is "area=areas it may include"; a quoted
# include of any other area is reported with its file and line.
cmake_minimum_required(VERSION 3.25)

set(rules
  "platform=platform"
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

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
