cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/install_factory_files.cmake")
# Makes the plug-in's data folder, or completes an existing one without touching what it
# holds: the "Data" folder by which the plug-in recognises it, and the fallback text font
# "Vera.ttf" in "Fonts", where the editor's font list and the software renderer look,
# and with SCRIPTS the skin scripts into "Scripts". The product's images and the locale
# archives come from the folders beside SCRIPTS ("Images", and "Locale/<language>" packed
# into "Locale/<language>.ostra-locale"), where the directory finder's folders look; the
# factory presets and the tag vocabulary from the "Presets" folder beside SCRIPTS (see
# install_factory_presets below).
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

# The factory presets ("Presets/Factory/<folder>/<name>.kpz") go into the factory preset
# folder, "Presets/Sarvo Pro" (or the blank-free spelling an earlier release made, when only
# that one exists: the plug-in lists either), and the tag list with its NKS map and the
# product's predefined searches into the data folder, where the preset library reads them. A factory preset the user changed since the
# last install, and a file of the user's that a factory preset's name now takes, are kept in
# "Backups/Factory presets" (install_factory_files.cmake).
function(install_factory_presets source)
  set(folder "Presets/Sarvo Pro")
  if(NOT IS_DIRECTORY "${DATA_FOLDER}/Presets/Sarvo Pro" AND IS_DIRECTORY "${DATA_FOLDER}/Presets/SarvoPro")
    set(folder "Presets/SarvoPro")
  endif()
  install_factory_files("${source}" "*.kpz" "${DATA_FOLDER}" "${folder}/" "${DATA_FOLDER}/.SarvoPro.factory-presets"
                        "${DATA_FOLDER}/Backups/Factory presets")
endfunction()

# The preset library remakes its tags database when the tag list is newer than it (a new NKS
# map or a new set of predefined searches alone does not count): a changed tag list, map or
# search file gets the time of this install, so the library takes the new searches in.
function(install_tag_vocabulary source)
  set(changed FALSE)
  foreach(name IN ITEMS SarvoPro_Presets.tags SarvoPro.nksmap SarvoPro_PredefinedSearches.json)
    if(EXISTS "${DATA_FOLDER}/${name}")
      file(SHA256 "${DATA_FOLDER}/${name}" now)
      file(SHA256 "${source}/${name}" new)
      if(now STREQUAL new)
        continue()
      endif()
    endif()
    file(COPY_FILE "${source}/${name}" "${DATA_FOLDER}/${name}" RESULT copied)
    if(NOT copied STREQUAL "0")
      message(FATAL_ERROR "could not install ${name} into '${DATA_FOLDER}': ${copied}")
    endif()
    set(changed TRUE)
  endforeach()
  if(changed)
    file(TOUCH "${DATA_FOLDER}/SarvoPro_Presets.tags")
  endif()
endfunction()

if(SCRIPTS AND IS_DIRECTORY "${resources}/Presets/Factory")
  install_factory_presets("${resources}/Presets/Factory")
  install_tag_vocabulary("${resources}/Presets")
endif()
message(STATUS "Data folder ready: ${DATA_FOLDER}")
