# Fails when a source file under SRC includes a header of a higher layer, or
# of a lower layer that its own layer does not use.
#   cmake -DSRC=<src folder> -DLAYERS="include;base;..." -P check_includes.cmake
# LAYERS lists the subsystem folders lowest first; SRC/layer_deps.cmake sets
# QV_DEPS_<layer>, the layers each one uses directly. A file may include
# "<folder>/<name>.h" only for its own folder and the layers its own uses,
# directly or through the layers these use; every declared layer must be
# lower than the one that declares it. Every folder under SRC must be a
# layer, and every such include must name a header that exists.
cmake_minimum_required(VERSION 3.20)
if(NOT SRC OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSRC=<dir> -DLAYERS=<list> -P check_includes.cmake")
endif()
include(${SRC}/layer_deps.cmake)

set(rank 0)
foreach(layer IN LISTS LAYERS)
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

set(problems 0)

# The layers each layer reaches (uses_<layer>), from the lowest up: its
# declared layers and everything they reach.
foreach(layer IN LISTS LAYERS)
  set(uses_${layer})
  foreach(dep IN LISTS QV_DEPS_${layer})
    if(NOT DEFINED rank_${dep})
      message("QV_DEPS_${layer}: ${dep} is no layer")
      math(EXPR problems "${problems} + 1")
    elseif(NOT rank_${dep} LESS rank_${layer})
      message("QV_DEPS_${layer}: ${dep} is not below ${layer}")
      math(EXPR problems "${problems} + 1")
    else()
      list(APPEND uses_${layer} ${dep} ${uses_${dep}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES uses_${layer})
endforeach()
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
    elseif(NOT layer STREQUAL own AND NOT layer IN_LIST uses_${own})
      message("${source}: includes ${header}, but ${own} does not use ${layer} (QV_DEPS_${own} and the layers it uses)")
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
message("Every include goes down to a layer its own uses: ${LAYERS}")
