# Checks that a library sees a header (EXPECT 1) or does not (EXPECT 0) through the include
# folders it compiles with. Run by CTest with -DCOMPILER= -DDIRS=a|b|c -DHEADER= -DEXPECT=.
string(REPLACE "|" ";" dirs "${DIRS}")
set(flags)
foreach(d IN LISTS dirs)
  list(APPEND flags "-I${d}")
endforeach()
string(MAKE_C_IDENTIFIER "${HEADER}" id)
set(probe "${CMAKE_CURRENT_BINARY_DIR}/include_rule_${id}_${EXPECT}.cpp")
file(WRITE "${probe}" "#if __has_include(<${HEADER}>) != ${EXPECT}\n#error \"${HEADER}\": visibility is not ${EXPECT}\n#endif\n")
execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${flags} "${probe}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
