# An include written relative to the including file ("../presets/AM_PresetFile.h", or
# "SoundSets/AM_ArchiveReceiverSlot.h" from inside presets/) is found by the compiler
# before any include folder is searched, so it reaches a library the including one does
# not link, and the header folders that keep each library to the ones below it never see
# it. Such an include must name the header from the source root instead, where the
# include folders decide whether it is found.
#
# sarvo_check_relative_includes(ROOT "dir;dir;...") fails with the offending lines where
# a quoted include of a file under one of the library folders resolves, relative to that
# file, into the folder of another library. A file belongs to the longest listed folder
# its path starts with (presets/SoundSets/... to presets/SoundSets, presets/library/...
# to presets). Includes between the folders of one library stay allowed.
#
# Also a script: cmake -DROOT=<source> -DSUBSYSTEMS=a|b|c -P relative_includes.cmake

function(_sarvo_library_of path subsystems out)
  set(best "")
  foreach(dir IN LISTS subsystems)
    string(LENGTH "${dir}" len)
    string(LENGTH "${best}" bestLen)
    if(len GREATER bestLen)
      string(FIND "${path}/" "${dir}/" at)
      if(at EQUAL 0)
        set(best "${dir}")
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(sarvo_check_relative_includes root subsystems)
  set(files)
  foreach(dir IN LISTS subsystems)
    if(IS_DIRECTORY "${root}/${dir}")
      file(GLOB_RECURSE more RELATIVE "${root}" "${root}/${dir}/*.h" "${root}/${dir}/*.hpp" "${root}/${dir}/*.cpp")
      list(APPEND files ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(faults)
  foreach(f IN LISTS files)
    file(STRINGS "${root}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    if(NOT lines)
      continue()
    endif()
    _sarvo_library_of("${f}" "${subsystems}" own)
    cmake_path(GET f PARENT_PATH here)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        continue()
      endif()
      set(target "${here}/${CMAKE_MATCH_1}")
      cmake_path(NORMAL_PATH target)
      if(target MATCHES "^\\.\\./" OR NOT EXISTS "${root}/${target}")
        continue()
      endif()
      _sarvo_library_of("${target}" "${subsystems}" theirs)
      if(NOT theirs STREQUAL own)
        string(STRIP "${line}" line)
        list(APPEND faults "  ${f}: ${line} (reaches ${theirs} from ${own}, name it from the source root)")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "Includes relative to the including file that reach another library:\n${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "|" ";" dirs "${SUBSYSTEMS}")
  sarvo_check_relative_includes("${ROOT}" "${dirs}")
endif()
