cmake_minimum_required(VERSION 3.20)
# Makes the plug-in's data folder, or completes an existing one without touching what it
# holds: the "Data" folder by which the plug-in recognises it, and the fallback text font
# "Vera.ttf" in "Fonts", where the editor's font list and the software renderer look,
# and with SCRIPTS the skin scripts into "Scripts". The product's images and the locale
# archives come from the folders beside SCRIPTS ("Images", and "Locale/<language>" packed
# into "Locale/<language>.ostra-locale"), where the directory finder's folders look.
#
# cmake -DDATA_FOLDER=<dir>/SarvoPro.data -DVERA_FONT=<path of Vera.ttf> [-DSCRIPTS=<dir>] -P install_data_folder.cmake
if(NOT DATA_FOLDER)
  message(FATAL_ERROR "DATA_FOLDER is not set: no data folder to install into")
endif()
if(NOT VERA_FONT OR NOT EXISTS "${VERA_FONT}" OR IS_DIRECTORY "${VERA_FONT}")
  message(FATAL_ERROR "Vera.ttf not found at '${VERA_FONT}' (Debian package ttf-bitstream-vera)")
endif()
file(MAKE_DIRECTORY "${DATA_FOLDER}/Data" "${DATA_FOLDER}/Fonts")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VERA_FONT}" "${DATA_FOLDER}/Fonts/Vera.ttf"
                RESULT_VARIABLE copied)
if(NOT copied EQUAL 0)
  message(FATAL_ERROR "could not copy Vera.ttf into '${DATA_FOLDER}/Fonts'")
endif()
if(SCRIPTS)
  file(GLOB scripts "${SCRIPTS}/*.txt")
  file(COPY ${scripts} DESTINATION "${DATA_FOLDER}/Scripts")
  get_filename_component(resources "${SCRIPTS}" DIRECTORY)
  if(IS_DIRECTORY "${resources}/Images")
    file(COPY "${resources}/Images/" DESTINATION "${DATA_FOLDER}/Images")
  endif()
  file(GLOB languages LIST_DIRECTORIES true "${resources}/Locale/*")
  foreach(language IN LISTS languages)
    if(NOT IS_DIRECTORY "${language}")
      continue()
    endif()
    get_filename_component(code "${language}" NAME)
    file(MAKE_DIRECTORY "${DATA_FOLDER}/Locale")
    # The archive holds the language folder's entries at its top level.
    file(GLOB_RECURSE entries RELATIVE "${language}" "${language}/*")
    list(SORT entries)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${DATA_FOLDER}/Locale/${code}.ostra-locale" --format=zip
                            ${entries}
                    WORKING_DIRECTORY "${language}" RESULT_VARIABLE packed)
    if(NOT packed EQUAL 0)
      message(FATAL_ERROR "could not pack the locale archive of '${code}'")
    endif()
  endforeach()
endif()
message(STATUS "Data folder ready: ${DATA_FOLDER}")
