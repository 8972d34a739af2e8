# Fails where a translation unit built for a wider instruction set (a member whose name has
# Avx2 or Avx512) defines a global symbol that is not its own entry point: an inline
# function or template instance the rest of the program may also define. The linker keeps
# one copy of such a symbol for the whole program, and where it keeps the wide one an SSE2
# caller runs AVX instructions (SIGILL on a processor without them). A wide unit's own
# symbols name their width (fooAvx2, OversamplingAvx2::…, what they hold); everything else
# must be inlined or have internal linkage. Run by CTest with -DNM= -DLIBS=a|b.
string(REPLACE "|" ";" libs "${LIBS}")
set(faults)
foreach(lib IN LISTS libs)
  execute_process(COMMAND "${NM}" -A -C --defined-only "${lib}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm ${lib}: ${err}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line IN LISTS lines)
    # archive:member:address type name
    if(NOT line MATCHES "^[^:]*:([^:]*Avx(2|512)[^:]*):[0-9a-f]* ([A-Za-z]) (.*)$")
      continue()
    endif()
    set(member "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_3}")
    set(name "${CMAKE_MATCH_4}")
    # Local symbols (lower case but u, a unique global) and the unwinder's one shared word.
    if(type MATCHES "^[a-tv-z]$" OR name STREQUAL "DW.ref.__gxx_personality_v0")
      continue()
    endif()
    if(NOT name MATCHES "Avx(2|512)")
      list(APPEND faults "${member}: ${type} ${name}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Wide units define symbols the rest of the program may share:\n  ${text}")
endif()
