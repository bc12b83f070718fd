# Checks that every source file under ROOT includes only headers of its own layer or of layers below it.
# Usage: cmake -DROOT=<src folder> [-DEXPECT=<file>] -P CheckIncludes.cmake
# Without EXPECT it fails on any upward include; with EXPECT it fails unless the findings are exactly the
# lines of that file ("<file> -> <include>", sorted), which lets a small tree show what the check finds.

# Layers bottom to top; folders at one rank may include each other. install holds what every uninstall
# takes away (the installed list, desktop entries, the file type): the programs and the reading and
# authoring layers use it. The dialogs sit on the authoring
# shell: they gather values and call the work the commands run too, which never reaches up into dialogs/. stub (with stub/ui above it) and
# uninstall stand apart from the rest: they include only themselves. programs may include anything.
set(ranks
  platform=0 common=1 install=2 text=3 document=4 textbox=5 views=6 convert=7 authoring=8 dialogs=9 reader=10
  stub=100 stub/ui=101
  uninstall=200
  programs=1000)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the source folder")
endif()

# The layer of a path relative to ROOT (its longest matching folder), or "" when it is in none.
function(layer_of path out_name out_rank)
  set(best "")
  set(best_rank "")
  foreach(entry IN LISTS ranks)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 rank)
    string(LENGTH "${name}" n)
    string(LENGTH "${best}" b)
    if(path MATCHES "^${name}/" AND n GREATER b)
      set(best "${name}")
      set(best_rank "${rank}")
    endif()
  endforeach()
  set(${out_name} "${best}" PARENT_SCOPE)
  set(${out_rank} "${best_rank}" PARENT_SCOPE)
endfunction()

# Whether a file of layer from (rank fr) may include a header of layer to (rank tr).
function(may_include from fr to tr out)
  set(ok FALSE)
  if(from STREQUAL "programs")
    set(ok TRUE)
  elseif(fr LESS 100 AND tr LESS 100)
    if(NOT tr GREATER fr)
      set(ok TRUE)
    endif()
  else()
    # the islands: the same island and not above the file's own place in it
    math(EXPR fi "${fr} / 100")
    math(EXPR ti "${tr} / 100")
    if(fi EQUAL ti AND NOT tr GREATER fr)
      set(ok TRUE)
    endif()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp" "${ROOT}/*.cc")
list(SORT files)
set(findings)
foreach(file IN LISTS files)
  layer_of("${file}" from fr)
  if(from STREQUAL "")
    list(APPEND findings "${file} -> (in no layer)")
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" inc "${line}")
    if(inc MATCHES "(^|/)\\.\\.(/|$)")
      # A path that climbs out of the including file's folder sidesteps the include folders.
      list(APPEND findings "${file} -> ${inc}")
      continue()
    endif()
    if(NOT inc MATCHES "/")
      continue()  # a header beside the including file, or a system header
    endif()
    string(REGEX REPLACE "/.*$" "" top "${inc}")
    if(NOT IS_DIRECTORY "${ROOT}/${top}")
      continue()  # not one of ours (<QtCore/QObject> and the like)
    endif()
    layer_of("${inc}" to tr)
    if(to STREQUAL "")
      list(APPEND findings "${file} -> ${inc}")
      continue()
    endif()
    may_include("${from}" "${fr}" "${to}" "${tr}" ok)
    if(NOT ok)
      list(APPEND findings "${file} -> ${inc}")
    endif()
  endforeach()
endforeach()

list(SORT findings)
if(DEFINED EXPECT)
  file(STRINGS "${EXPECT}" expected)
  list(SORT expected)
  if(NOT findings STREQUAL expected)
    string(REPLACE ";" "\n  " f "${findings}")
    string(REPLACE ";" "\n  " e "${expected}")
    message(FATAL_ERROR "Found:\n  ${f}\nExpected:\n  ${e}")
  endif()
  list(LENGTH findings n)
  message(STATUS "The check found the ${n} expected upward includes")
elseif(findings)
  string(REPLACE ";" "\n  " f "${findings}")
  message(FATAL_ERROR "Includes that point to a layer above the including file:\n  ${f}")
endif()
