# A plug-in shares the host's console, so the libraries it is built from never write to
# standard output or standard error: their diagnostics go to the debug log. This check
# fails with the offending lines wherever a library source writes to the console, or
# names stdout/stderr at all (an fprintf, fputs, fwrite or fflush on them, a message
# split over lines included). Comments are not looked at.
#
# cmake -DROOT=<source> "-DFOLDERS=a|b|c" -P console_writes.cmake

cmake_minimum_required(VERSION 3.20)

# Each entry: a file, relative to the source root, and why it may name the console.
set(allowed
  # The log itself: without a log file its lines reach standard error only when the user
  # asks for them with SARVO_LOG_CONSOLE.
  "ObjectLibrary/AM_STD_Log.cpp"
)

set(patterns
  "(^|[^A-Za-z0-9_.>])printf[ \t]*\\("  # printf, std::printf, ::printf; not snprintf or a member
  "(^|[^A-Za-z0-9_])vprintf[ \t]*\\("
  "(^|[^A-Za-z0-9_])puts[ \t]*\\("
  "(^|[^A-Za-z0-9_])putchar[ \t]*\\("
  "(^|[^A-Za-z0-9_])perror[ \t]*\\("
  "std::w?(cout|cerr|clog)([^A-Za-z0-9_]|$)"
  "(^|[^A-Za-z0-9_])(stdout|stderr)([^A-Za-z0-9_]|$)"
  "(^|[^A-Za-z0-9_])(STDOUT_FILENO|STDERR_FILENO)([^A-Za-z0-9_]|$)"
  "(^|[^A-Za-z0-9_.>])write[ \t]*\\([ \t]*[12][ \t]*,"
)

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source> \"-DFOLDERS=a|b|c\" -P console_writes.cmake")
endif()
string(REPLACE "|" ";" folders "${FOLDERS}")

set(files)
foreach(dir IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${dir}")
    message(FATAL_ERROR "no library folder ${ROOT}/${dir}")
  endif()
  file(GLOB_RECURSE more RELATIVE "${ROOT}" "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.hpp" "${ROOT}/${dir}/*.c"
       "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.mm")
  list(APPEND files ${more})
endforeach()
list(REMOVE_DUPLICATES files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${FOLDERS}")
endif()

set(faults "")
foreach(f IN LISTS files)
  if(f IN_LIST allowed)
    continue()
  endif()
  # A cheap first pass: only lines that could match are read into the list.
  file(STRINGS "${ROOT}/${f}" lines REGEX "printf|puts|putchar|perror|std::w?c(out|err|log)|stdout|stderr|STD(OUT|ERR)_FILENO|write")
  if(NOT lines)
    continue()
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX REPLACE "^[ \t]*\\*.*$" "" code "${code}") # inside a block comment
    foreach(p IN LISTS patterns)
      if(code MATCHES "${p}")
        string(STRIP "${line}" shown)
        string(APPEND faults "\n  ${f}: ${shown}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(a IN LISTS allowed)
  if(NOT EXISTS "${ROOT}/${a}")
    string(APPEND faults "\n  allow-list entry ${a} names no file: remove it")
  endif()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "library code writes to the host's console; use the debug log instead:${faults}")
endif()
message(STATUS "${count} library sources checked: none writes to the console")
