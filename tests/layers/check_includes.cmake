# Fails when a source file under SRC includes a header of a higher layer.
#   cmake -DSRC=<src folder> -DLAYERS="include;base;..." -P check_includes.cmake
# LAYERS lists the subsystem folders lowest first; a file may include
# "<folder>/<name>.h" only for its own folder and those before it. Every
# folder under SRC must be a layer, and every such include must name a header
# that exists.
if(NOT SRC OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSRC=<dir> -DLAYERS=<list> -P check_includes.cmake")
endif()

set(rank 0)
foreach(layer IN LISTS LAYERS)
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

set(problems 0)
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SRC} ${SRC}/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SRC}/${folder} AND NOT DEFINED rank_${folder})
    message("${folder}/: a folder that is not a layer")
    math(EXPR problems "${problems} + 1")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT sources)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" own ${source})
  if(NOT DEFINED rank_${own})
    continue()
  endif()
  file(STRINGS ${SRC}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_0-9]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" layer ${header})
    if(NOT DEFINED rank_${layer})
      message("${source}: includes ${header}, which is in no layer")
      math(EXPR problems "${problems} + 1")
    elseif(rank_${layer} GREATER rank_${own})
      message("${source}: includes ${header}, a layer above ${own}")
      math(EXPR problems "${problems} + 1")
    elseif(NOT EXISTS ${SRC}/${header})
      message("${source}: includes ${header}, which does not exist")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) break the layers (${LAYERS})")
endif()
message("Every include goes down: ${LAYERS}")
